// The game's controls by name, read from the game's own table (src/shell/controls.h), so the page's tests press them as the C++ tests do.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The names of enum class Control in order (the first is row 1), and the rows of kBoxes after
// its empty row 0: each control's box, every edge inside it. A table the reader cannot pair up
// is a change to the header that this reader must follow: said at once.
export function readControls(header) {
  const names = [...(/enum class Control : uint8_t \{([^}]*)\}/.exec(header)?.[1] ?? '')
    .replace(/\/\/.*$/gm, '')
    .matchAll(/([A-Za-z0-9]+)\s*(?:=\s*\d+\s*)?,/g)].map((m) => m[1]);
  const table = /kBoxes\[[^\]]*\] = \{\s*\{\},([^;]*)\};/.exec(header)?.[1] ?? '';
  const rows = [...table.matchAll(/\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\}/g)].map((m) => m.slice(1, 5).map(Number));
  if (names.length === 0 || names.length !== rows.length) {
    throw new Error(`controls.h: ${names.length} controls, ${rows.length} boxes`);
  }
  return new Map(names.map((name, i) => {
    const [x1, x2, y1, y2] = rows[i];
    return [name, { x1, x2, y1, y2 }];
  }));
}

const boxes = readControls(readFileSync(join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src', 'shell', 'controls.h'), 'utf8'));

export function controlBox(name) {
  const box = boxes.get(name);
  if (!box) throw new Error(`no control named ${name}`);
  return box;
}

// The middle of a control's box, rounded down, as the game's ControlCentre gives it.
export function controlCentre(name) {
  const { x1, x2, y1, y2 } = controlBox(name);
  return { x: Math.floor((x1 + x2) / 2), y: Math.floor((y1 + y2) / 2) };
}
