// read_jam.js BASE: the JAM area BASE as the npm package fidonet-jam reads it, for the
// tests. Prints the fixed header, then per message one "key value" line per field
// (values as hex of their bytes; names, subject and kludges as stored, the text as
// decoded from the character set its CHRS kludge names, in UTF-8), then "end", and
// last the messages found by each MSGID. Ends with status 1 on an error.
'use strict';
const JAM = require('fidonet-jam');

const base = JAM(process.argv[2]);
const hex = (s) => Buffer.from(s, typeof s === 'string' ? 'utf8' : undefined).toString('hex');
const out = [];

function fail(err) {
  process.stderr.write(String(err && err.stack || err) + '\n');
  process.exit(1);
}

base.readFixedHeaderInfoStruct((err) => {
  if (err) return fail(err);
  const f = base.fixedHeader;
  out.push(`fixed ${f.activemsgs} ${f.basemsgnum} ${f.modcounter}`);
  base.readAllHeaders((err2, headers) => {
    if (err2) return fail(err2);
    let pending = headers.length;
    const texts = new Array(headers.length);
    const done = () => {
      headers.forEach((h, i) => {
        out.push(`number ${h.MessageNumber}`);
        out.push(`attribute ${h.Attribute}`);
        out.push(`written ${h.DateWritten}`);
        out.push(`encoding ${hex(String(base.encodingFromHeader(h)))}`);
        for (const s of h.Subfields) out.push(`${s.type} ${s.Buffer.toString('hex')}`);
        const decoded = base.decodeHeader(h, { defaultEncoding: 'cp437' });
        out.push(`msgid ${hex(decoded.msgid || '')}`);
        out.push(`text ${hex(texts[i])}`);
        out.push('end');
      });
      const msgids = headers
        .map((h) => h.Subfields.find((s) => s.type === 'MSGID'))
        .filter((s) => s !== undefined)
        .map((s) => s.Buffer.toString('latin1'));
      let left = msgids.length;
      if (left === 0) return finish();
      msgids.forEach((id, k) => {
        base.numbersForMSGID(id, (err3, numbers) => {
          if (err3) return fail(err3);
          msgids[k] = `found ${hex(id)} ${numbers.join(',')}`;
          if (--left === 0) {
            out.push(...msgids);
            finish();
          }
        });
      });
    };
    if (pending === 0) return done();
    headers.forEach((h, i) => {
      base.decodeMessage(h, { defaultEncoding: 'cp437' }, (err4, text) => {
        if (err4) return fail(err4);
        texts[i] = text;
        if (--pending === 0) done();
      });
    });
  });
});

function finish() {
  process.stdout.write(out.join('\n') + '\n');
}
