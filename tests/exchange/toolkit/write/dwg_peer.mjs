// Reads DWG files with the independent reader installed in the build tree and prints what it found
// in each as one JSON line, every list sorted: whether it opened the file, the model-space entities
// by type, the layer names, the block names and the VIEWPORTs as "x,y wxh" (centre and size). Run
// as: node dwg_peer.mjs <peer folder> <file>...
import { readFileSync } from 'node:fs';
import path from 'node:path';

const [peers, ...files] = process.argv.slice(2);
const packageDir = path.join(path.resolve(peers), 'node_modules', '@mlightcad', 'libredwg-web');
const { LibreDwg, Dwg_File_Type } = await import(path.join(packageDir, 'dist', 'libredwg-web.js'));
const libredwg = await LibreDwg.create(path.join(packageDir, 'wasm') + '/');
// One line per file, in the order given.
for (const file of files) {
  const bytes = readFileSync(file);
  const data = libredwg.dwg_read_data(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
                                      Dwg_File_Type.DWG);
  if (data === undefined) {
    console.log(JSON.stringify({ opened: false }));
    continue;
  }
  const db = libredwg.convert(data);
  const counts = {};
  for (const entity of db.entities) counts[entity.type] = (counts[entity.type] || 0) + 1;
  // Sorted, so that the caller can compare the line as text.
  const entities = {};
  for (const type of Object.keys(counts).sort()) entities[type] = counts[type];
  const names = (table) => (table && table.entries ? table.entries.map((e) => e.name).sort() : []);
  console.log(JSON.stringify({
    opened: true,
    entities,
    layers: names(db.tables.LAYER),
    blocks: names(db.tables.BLOCK_RECORD),
    viewports: db.entities.filter((e) => e.type === 'VIEWPORT')
      .map((e) => `${e.viewportCenter.x},${e.viewportCenter.y} ${e.width}x${e.height}`).sort(),
  }));
  libredwg.dwg_free(data);
}
