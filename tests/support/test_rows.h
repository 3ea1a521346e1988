// The names of the rows of a table test (a parameterised test): a row's Label, or its
// Name when it has no Label (a row whose Name is data names itself by a Label), names
// its test and is what gtest prints of it. Test-only.
//
//   using test_rows::PrintTo;  // in the namespace of the row types
//   INSTANTIATE_TEST_SUITE_P(Cases, SomeTable, testing::Values(...),
//   test_rows::ByRowName());
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace test_rows {

template <typename Row>
concept HasName = requires(const Row& row) {
  std::string(row.Name);
};
template <typename Row>
concept HasLabel = requires(const Row& row) {
  std::string(row.Label);
};

template <typename Row>
requires HasName<Row> || HasLabel<Row> std::string RowName(const Row& row) {
  if constexpr (HasLabel<Row>)
    return std::string(row.Label);
  else
    return std::string(row.Name);
}

// What gtest prints of a row (in a failure's GetParam() and in the test list): its name.
// gtest finds it by the row type's namespace, which a using-declaration brings it into.
template <typename Row>
requires HasName<Row> || HasLabel<Row>
void PrintTo(const Row& row, std::ostream* os) { *os << RowName(row); }

// The name generator of INSTANTIATE_TEST_SUITE_P: each test named after its row.
struct ByRowName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return RowName(info.param);
  }
};

}  // namespace test_rows
