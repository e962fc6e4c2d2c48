// Writes the DXF file the independent DWG reader installed in the build tree makes of a DWG
// file (its own DXF writer). Run as: node dwg_peer_dxf.mjs <peer folder> <file>.dwg <file>.dxf;
// prints "written" and the length, or "failed" with status 1.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
const [peers, input, output] = process.argv.slice(2);
const packageDir = path.join(path.resolve(peers), 'node_modules', '@mlightcad', 'libredwg-web');
const { LibreDwg } = await import(path.join(packageDir, 'dist', 'libredwg-web.js'));
const libredwg = await LibreDwg.create(path.join(packageDir, 'wasm') + '/');
const bytes = readFileSync(input);
const dxf = libredwg.dwg_write_dxf(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
if (!dxf) { console.log('failed'); process.exit(1); }
writeFileSync(output, dxf);
console.log('written', dxf.length);
