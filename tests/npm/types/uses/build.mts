// A build script that is an ES module: every part of the API, used as typed.
import { LaunchError, run, type RunOptions, type RunResult } from 'imgb64';

export async function convert(cwd: string): Promise<string> {
  const options: RunOptions = { cwd };
  const args: readonly string[] = ['-dir', 'img', '-ts'];
  const result: RunResult = await run(args, options);
  const status: number | null = result.status;
  const signal: string | null = result.signal;
  const output: string = result.stdout + result.stderr;
  return `${status ?? signal}: ${output}`;
}

export async function explain(): Promise<string> {
  try {
    return (await run(['-h'])).stdout;
  } catch (error) {
    if (error instanceof LaunchError) return error.message;
    throw error;
  }
}

// Wrong uses, each refused.
export async function misuses(): Promise<number> {
  // @ts-expect-error: the arguments are a list, not one string
  await run('-dir src/img');
  // @ts-expect-error: each argument is a string
  await run(['-width', 800]);
  // @ts-expect-error: the folder is a string
  await run([], { cwd: 1 });
  // @ts-expect-error: there is no such option
  await run([], { folder: 'src' });
  // @ts-expect-error: the output is text, not bytes
  (await run([])).stdout.byteLength;
  const { status } = await run([]);
  // @ts-expect-error: the status is null when a signal ended the binary
  return status;
}
