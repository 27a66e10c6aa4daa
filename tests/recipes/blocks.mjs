// Takes the recipes out of a Markdown file, so that the test runs the text
// that readers copy. A recipe's part is marked by an HTML comment on the line
// before it, which Markdown does not show:
//   <!-- recipe: NAME -->            a fenced block of shell commands; the
//                                    blocks of one NAME join, in order, into
//                                    NAME/run.sh
//   <!-- recipe: NAME > PATH -->     a fenced block that is the file PATH of
//                                    the recipe's project: NAME/files/PATH
//   <!-- recipe: NAME session -->    a fenced block of "$ COMMAND" lines, each
//                                    followed by what it prints: NAME/session
//   <!-- recipe: NAME table -->      a Markdown table: its body rows, cells
//                                    split by tabs, in NAME/table
// Usage: node blocks.mjs MARKDOWN OUT_DIR
// Prints the names of the recipes found, one a line, sorted.
import { appendFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, isAbsolute, join, normalize } from "node:path";

const [markdown, outDir] = process.argv.slice(2);
if (!markdown || !outDir) {
  console.error("usage: node blocks.mjs MARKDOWN OUT_DIR");
  process.exit(2);
}

const lines = readFileSync(markdown, "utf8").split("\n");
const marker = /^<!-- recipe: ([a-z][a-z0-9-]*)(?: (> (\S+)|session|table))? -->$/;
const names = new Set();

function fail(lineIndex, message) {
  console.error(`${markdown}:${lineIndex + 1}: ${message}`);
  process.exit(1);
}

// The fenced block that opens on the first line after `at` that is not blank:
// its text (each line ending with a line feed) and the index past its fence.
function fencedBlock(at) {
  let open = at + 1;
  while (open < lines.length && lines[open].trim() === "") open++;
  const fence = /^(`{3,})[\w-]*$/.exec(lines[open] ?? "");
  if (!fence) fail(at, "a recipe marker must stand before an unindented fenced block");
  let close = open + 1;
  while (close < lines.length && lines[close] !== fence[1]) close++;
  if (close === lines.length) fail(open, "the fenced block is not closed");
  const text = lines.slice(open + 1, close).map((line) => line + "\n").join("");
  return { text, next: close + 1 };
}

// The body rows of the Markdown table that starts on the line after `at`.
function tableRows(at) {
  const rows = [];
  let row = at + 1;
  while (row < lines.length && lines[row].startsWith("|")) {
    rows.push(lines[row].slice(1, -1).split("|").map((cell) => cell.trim()));
    row++;
  }
  if (rows.length < 3 || !rows[1].every((cell) => /^:?-+:?$/.test(cell))) {
    fail(at, "a table marker must stand before a Markdown table with a body");
  }
  return { text: rows.slice(2).map((cells) => cells.join("\t") + "\n").join(""), next: row };
}

const written = new Set();
function writeOnce(path, text, lineIndex) {
  if (written.has(path)) fail(lineIndex, `${path} is given twice`);
  written.add(path);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

for (let i = 0; i < lines.length; i++) {
  if (!lines[i].startsWith("<!-- recipe:")) continue;
  const m = marker.exec(lines[i]);
  if (!m) fail(i, `not a recipe marker: ${lines[i]}`);
  const [, name, kind, path] = m;
  names.add(name);
  const dir = join(outDir, name);
  if (kind === "table") {
    const { text, next } = tableRows(i);
    writeOnce(join(dir, "table"), text, i);
    i = next - 1;
    continue;
  }
  const { text, next } = fencedBlock(i);
  if (path !== undefined) {
    if (isAbsolute(path) || normalize(path).startsWith("..")) fail(i, `${path} leaves the project`);
    writeOnce(join(dir, "files", path), text, i);
  } else if (kind === "session") {
    writeOnce(join(dir, "session"), text, i);
  } else {
    mkdirSync(dir, { recursive: true });
    const script = join(dir, "run.sh");
    if (!existsSync(script)) writeFileSync(script, "");
    appendFileSync(script, text);
  }
  i = next - 1;
}

for (const name of [...names].sort()) console.log(name);
