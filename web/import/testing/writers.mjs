/**
 * Word files made at test time by independent writers: pandoc from Markdown,
 * and LibreOffice from the OpenDocument text pandoc makes of the same Markdown.
 * Node only; browser tests reach these through the commands in commands.mjs,
 * benchmarks call them directly.
 */
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
// Every run stops by itself; a converter that hangs fails the test instead of the suite.
const TIMEOUT = 120_000;
const BUFFER = 64 * 1024 * 1024;

/** A 1×1 PNG, for documents that hold a picture. */
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

async function inTemporaryFolder(work) {
  const dir = await mkdtemp(join(tmpdir(), 'mirl-import-'));
  try {
    return await work(dir);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

/** The .docx pandoc writes for `markdown`. @returns {Promise<Uint8Array>} */
export function pandocDocx(markdown) {
  return inTemporaryFolder(async (dir) => {
    await writeFile(join(dir, 'in.md'), markdown);
    await writeFile(join(dir, 'pixel.png'), PIXEL);
    await run('pandoc', ['--from=markdown', '--to=docx', '-o', 'out.docx', 'in.md'], { cwd: dir, timeout: TIMEOUT });
    return new Uint8Array(await readFile(join(dir, 'out.docx')));
  });
}

/** The plain text pandoc reads from a .docx (a benchmark peer). @returns {Promise<string>} */
export function pandocPlainText(docxBytes) {
  return inTemporaryFolder(async (dir) => {
    await writeFile(join(dir, 'in.docx'), docxBytes);
    const { stdout } = await run('pandoc', ['--from=docx', '--to=plain', 'in.docx'], { cwd: dir, timeout: TIMEOUT, maxBuffer: BUFFER });
    return stdout;
  });
}

/**
 * The .docx files LibreOffice writes, one per Markdown text, converted in one
 * run with a profile of its own so that parallel runs never share one.
 * @returns {Promise<Record<string, Uint8Array>>}
 */
export function libreOfficeDocx(markdowns) {
  return inTemporaryFolder(async (dir) => {
    await writeFile(join(dir, 'pixel.png'), PIXEL);
    const names = Object.keys(markdowns);
    for (const name of names) {
      await writeFile(join(dir, `${name}.md`), markdowns[name]);
      await run('pandoc', ['--from=markdown', '--to=odt', '-o', `${name}.odt`, `${name}.md`], { cwd: dir, timeout: TIMEOUT });
    }
    await run(
      'soffice',
      [`-env:UserInstallation=file://${join(dir, 'profile')}`, '--headless', '--norestore', '--convert-to', 'docx', '--outdir', join(dir, 'out'), ...names.map((n) => `${n}.odt`)],
      { cwd: dir, timeout: TIMEOUT, env: { ...process.env, HOME: dir } },
    );
    const result = {};
    for (const name of names) result[name] = new Uint8Array(await readFile(join(dir, 'out', `${name}.docx`)));
    return result;
  });
}
