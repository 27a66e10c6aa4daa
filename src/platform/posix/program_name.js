// The WebAssembly build's program name, the argv[0] that the help screen
// shows, run by Node.js before the program starts. A native executable is
// given the name it was started by; Node gives the script's path, made
// absolute, and keeps the name it was started by itself as process.argv0.
// Started by a launcher under another name (spawn with argv0: 'imgb64', as
// the npm package's launcher does), the program takes that name; started as
// `node [path/]imgb64.js`, the script's absolute path without ".js", which is
// what a native executable at that place shows when started by its absolute
// path (a relative path as typed is not known here).
if (typeof process == 'object' && process.argv.length > 1) {
  const path = require('path');
  const started = path.basename(process.argv0);
  const byNode = started === path.basename(process.execPath) || /^node(js)?(\.exe)?$/i.test(started);
  Module['thisProgram'] = byNode ? process.argv[1].replace(/\.js$/, '') : process.argv0;
}
