// Judges config rewrites as Claude Code reads configs: for each <case>.old
// in the folder given, <case>.new must parse to what <case>.old parses to,
// with the top-level oauthAccount replaced by the value in <case>.account.
// The files are read as Claude Code reads its config: decoded as UTF-8
// (damaged bytes become U+FFFD), a byte order mark dropped, then JSON.parse.
// Prints one line per case that breaks this and exits 1 when any does.
'use strict';
const fs = require('fs');
const path = require('path');

function read(file) {
  const text = fs.readFileSync(file, 'utf8');
  return JSON.parse(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);
}

// Where a and b first differ, as a path of names and indexes, or null when
// they are the same value. Member order does not count; JSON.parse's own
// order depends on the text only through which name came first.
function difference(a, b, at) {
  if (typeof a !== 'object' || a === null || typeof b !== 'object' || b === null) {
    return Object.is(a, b) ? null : at;
  }
  if (Array.isArray(a) !== Array.isArray(b)) return at;
  if (Array.isArray(a)) {
    if (a.length !== b.length) return at + ' (length)';
    for (let i = 0; i < a.length; ++i) {
      const d = difference(a[i], b[i], at + '[' + i + ']');
      if (d !== null) return d;
    }
    return null;
  }
  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  for (const k of Object.keys(a)) {
    const where = at + '[' + JSON.stringify(k) + ']';
    if (!own(b, k)) return where + ' missing';
    const d = difference(a[k], b[k], where);
    if (d !== null) return d;
  }
  for (const k of Object.keys(b)) {
    if (!own(a, k)) return at + '[' + JSON.stringify(k) + '] added';
  }
  return null;
}

const dir = process.argv[2];
let broken = 0;
let judged = 0;
for (const file of fs.readdirSync(dir).sort()) {
  if (!file.endsWith('.old')) continue;
  const name = file.slice(0, -'.old'.length);
  const base = path.join(dir, name);
  ++judged;
  let d;
  try {
    const want = read(base + '.old');
    Object.defineProperty(want, 'oauthAccount', {
      value: read(base + '.account'),
      enumerable: true,
      writable: true,
      configurable: true,
    });
    d = difference(want, read(base + '.new'), '');
  } catch (e) {
    d = 'unreadable: ' + e.message;
  }
  if (d !== null) {
    ++broken;
    console.log(name + ': ' + (d === '' ? 'the whole value' : d));
  }
}
console.log('judged ' + judged + ', broken ' + broken);
process.exit(broken === 0 && judged > 0 ? 0 : 1);
