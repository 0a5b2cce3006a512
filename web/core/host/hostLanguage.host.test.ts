// The page inside the host says its language at start and at every change, and only then.
import { afterEach, describe, expect, it } from 'vitest';
import { chooseLanguage } from '../../i18n/language';
import { tellHostTheLanguage } from './hostLanguage';

const bridge = vi.hoisted(() => {
  const fake = {
    calls: [] as [string, unknown][],
    async invoke(command: string, args: unknown) {
      fake.calls.push([command, args]);
      return null;
    },
  };
  (window as unknown as { __VELMORA_HOST__: unknown }).__VELMORA_HOST__ = fake;
  return fake;
});

afterEach(() => chooseLanguage('system'));

describe("the host's language", () => {
  it('is said at start, at each change of the chosen language, and no more once stopped', () => {
    const stop = tellHostTheLanguage();
    chooseLanguage('sw');
    chooseLanguage('sw');
    chooseLanguage('system');
    window.dispatchEvent(new Event('languagechange'));
    stop();
    chooseLanguage('sw');
    expect(bridge.calls).toEqual([
      ['set_language', { language: 'en' }],
      ['set_language', { language: 'sw' }],
      ['set_language', { language: 'en' }],
    ]);
  });
});
