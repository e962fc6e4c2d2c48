// Reads DWG files with the second independent reader installed in the build tree and prints, for
// each file, one JSON line: the file, whether the reader read it whole and its error code, the
// model-space entities by type, the layer names and the block names, each list sorted. Run as:
// node dwg_peer_dxfrw.mjs <peer folder> <file>...
import { readFileSync } from 'node:fs';
import path from 'node:path';

const [peers, ...files] = process.argv.slice(2);
const dist = path.join(path.resolve(peers), 'node_modules', '@mlightcad', 'libdxfrw-web', 'dist');
const createModule = (await import(path.join(dist, 'libdxfrw.js'))).default;
const lib = await createModule({ locateFile: (name) => path.join(dist, name), print: () => {}, printErr: () => {} });
const typeNames = Object.fromEntries(Object.entries(lib.DRW_ETYPE).filter(([, value]) => value && value.value !== undefined).map(([name, value]) => [value.value, name]));
const names = (list) => {
  const out = [];
  for (let i = 0; list && i < list.size(); ++i) out.push(list.get(i).name);
  return out.sort();
};
for (const file of files) {
  const bytes = readFileSync(file);
  const database = new lib.DRW_Database();
  const handler = new lib.DRW_FileHandler();
  handler.database = database;
  const reader = new lib.DRW_DwgR(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length));
  const read = reader.read(handler, false);
  const error = reader.getError().value;
  const counts = {};
  const entities = database.mBlock ? database.mBlock.entities : null;
  for (let i = 0; entities && i < entities.size(); ++i) {
    const name = typeNames[entities.get(i).eType.value] || 'UNKNOWN';
    counts[name] = (counts[name] || 0) + 1;
  }
  const sorted = {};
  for (const name of Object.keys(counts).sort()) sorted[name] = counts[name];
  console.log(JSON.stringify({ file, read, error, entities: sorted, layers: names(database.layers),
                               blocks: names(database.blocks) }));
  reader.delete();
  handler.delete();
  database.delete();
}
