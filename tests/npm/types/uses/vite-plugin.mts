// The README's Vite plugin, which converts the images when a build starts, as
// an ES module (vite.config.mts); Rollup's plugin context reduced to the one
// method it uses.
import { run } from 'imgb64';

interface PluginContext {
  error(message: string): never;
}

export const imgb64Plugin = {
  name: 'imgb64',
  async buildStart(this: PluginContext): Promise<void> {
    const { status, stderr } = await run(['-dir', 'src/img', '-tsgroup']);
    if (status !== 0) this.error(`imgb64 ended with status ${status}:\n${stderr}`);
  },
};
