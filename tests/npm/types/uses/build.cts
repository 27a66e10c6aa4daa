// A build script that is a CommonJS module.
import imgb64 = require('imgb64');

export async function version(): Promise<imgb64.RunResult> {
  const result = await imgb64.run(['-h'], { cwd: '.' });
  if (result.status === 0) return result;
  throw new imgb64.LaunchError(result.stderr);
}
