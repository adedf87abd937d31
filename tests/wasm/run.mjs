// Runs a WASI program under Node: node run.mjs PROGRAM ARGUMENT...; its exit
// status is the program's, its standard streams the process's.
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
import { argv, exit } from 'node:process';

// The working folder as the program's own, for the files it is named.
const wasi = new WASI({ version: 'preview1', args: argv.slice(2), returnOnExit: true, preopens: { '.': '.' } });
const module = await WebAssembly.compile(await readFile(argv[2]));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
exit(wasi.start(instance));
