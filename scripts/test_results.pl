#!/usr/bin/perl
# test_results.pl JUNIT DIR: what a ctest run left in its JUnit file (ctest
# --output-junit JUNIT), in plain text for the test command's summary: one line of
# counts, a line per failed test with the tests of its binary that failed and the file
# of DIR that holds its output, and a line per test that did not run with the last line
# it wrote (why). The output of the programs under test is escaped (escape below), in
# the lines and in the files.
# test_results.pl --escape: standard input escaped to standard output, line by line.
use strict;
use warnings;

# Text as plain text: tab, line feed, printable ASCII and the printable characters of
# valid UTF-8 as they are; a carriage return as \r, every other byte (controls, escape
# sequences, bytes of another code page) as \xNN.
sub escape {
  my ($text) = @_;
  $text =~ s/([\xC2][\xA0-\xBF]|[\xC3-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]
             |[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]
             |\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2})
           |([^\t\n\x20-\x7e])
          /defined $1 ? $1 : $2 eq "\r" ? '\r' : sprintf('\x%02X', ord $2)/gex;
  return $text;
}

if (@ARGV == 1 && $ARGV[0] eq '--escape') {
  binmode(STDIN);
  binmode(STDOUT);
  $| = 1;
  print escape($_) while <STDIN>;
  exit 0;
}

my ($junit, $dir) = @ARGV;
die "usage: test_results.pl JUNIT DIR | --escape\n" unless defined $dir;

sub utf8_of {
  my $c = chr(shift);
  utf8::encode($c);
  return $c;
}

sub unxml {
  my ($text) = @_;
  $text =~ s/&#x([0-9A-Fa-f]+);/utf8_of(hex $1)/ge;
  $text =~ s/&#([0-9]+);/utf8_of($1)/ge;
  my %named = (lt => '<', gt => '>', quot => '"', apos => "'", amp => '&');
  $text =~ s/&(lt|gt|quot|apos|amp);/$named{$1}/g;
  return $text;
}

open(my $in, '<:raw', $junit) or die "test_results.pl: cannot read $junit: $!\n";
my $xml = do { local $/; <$in> };
close($in);

my ($all, $passed, $failed, $not_run) = (0, 0, 0, 0);
my @lines;
while ($xml =~ m{<testcase\s+name="([^"]*)"[^>]*\bstatus="([^"]*)"[^>]*>(.*?)</testcase>}sg) {
  my ($name, $status, $body) = (unxml($1), $2, $3);
  my $output = $body =~ m{<system-out>(.*?)</system-out>}s ? unxml($1) : '';
  $output =~ s/\[NON-UTF-8-BYTE-0x([0-9A-Fa-f]{2})\]/chr(hex $1)/ge;
  ++$all;
  if ($status eq 'run') {
    ++$passed;
  } elsif ($status eq 'notrun') {
    ++$not_run;
    my @said = grep { /\S/ } split /\n/, $output;
    my $why = @said ? $said[-1] : 'no reason given';
    $why =~ s/^not run: //;
    push @lines, 'not run: ' . escape($name) . ': ' . escape($why);
  } else {
    ++$failed;
    mkdir $dir unless -d $dir;
    (my $file = "$dir/$name.log") =~ s/[^\w.\/-]/_/g;
    open(my $out, '>', $file) or die "test_results.pl: cannot write $file: $!\n";
    print $out escape($output);
    close($out);
    my %seen;
    my @cases = grep { !$seen{$_}++ } $output =~ /^\[  FAILED  \] ([^\s,]+\.[^\s,]+)/mg;
    my $which = @cases ? ' (' . escape(join(', ', @cases)) . ')' : '';
    my $how = $body =~ /<failure message="([^"]+)"/ ? ' ' . escape(unxml($1)) : '';
    push @lines, 'failed: ' . escape($name) . "$which$how: its output in $file";
  }
}
print "$all tests: $passed passed, $failed failed, $not_run not run\n";
print "$_\n" for @lines;
