/**
 * imgb64 for build scripts and plugins: the binary that the command `imgb64`
 * runs, started with arguments in a working folder.
 */

/** Where and how {@link run} starts imgb64. */
export interface RunOptions {
  /** The working folder, from which relative paths such as `-dir src/img` are taken; this process's by default. */
  cwd?: string;
}

/** How one run of imgb64 ended, and what it printed. */
export interface RunResult {
  /**
   * The exit status: 0 when the run completed (also when some images failed,
   * each named in `stdout`), 1 when the folder or the options were refused,
   * 2 on a faulty argument; null when a signal ended the binary.
   */
  status: number | null;
  /** The name of the signal that ended the binary (such as `"SIGTERM"`), or null. */
  signal: string | null;
  /** Its standard output, decoded as UTF-8. */
  stdout: string;
  /** Its standard error, decoded as UTF-8. */
  stderr: string;
}

/** Why the binary could not be found or started; its message is the launcher's. */
export declare class LaunchError extends Error {}

/**
 * Runs imgb64 with `args` (for example `['-dir', 'src/img', '-tsgroup']`), its
 * standard input empty, and resolves once it has ended. Rejects with a
 * {@link LaunchError} only when its binary cannot be found or started.
 */
export declare function run(args: readonly string[], options?: RunOptions): Promise<RunResult>;
