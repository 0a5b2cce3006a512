import { render } from '@testing-library/preact';
import { Highlight } from './Highlight';

const marked = (text: string, term: string) => {
  const { container } = render(<Highlight text={text} term={term} />);
  return { marks: [...container.querySelectorAll('mark')].map((mark) => mark.textContent), whole: container.textContent };
};

describe('highlighting a search term', () => {
  it.each<[string, string, string[]]>([
    ['Fire at the FIRE station', 'fire', ['Fire', 'FIRE']],
    // "İ" lower-cases to two characters: positions must come from the text that is cut.
    ['İstanbul road fire', 'fire', ['fire']],
    ['İİ road fire near İzmir', 'road', ['road']],
    ['İstanbul', 'i̇stanbul', ['İstanbul']],
    ['Kiosk fire', '  FIRE ', ['fire']],
    ['Kiosk fire', 'flood', []],
  ])('in "%s", "%s" marks %j and the text stays whole', (text, term, marks) => {
    expect(marked(text, term)).toEqual({ marks, whole: text });
  });
});
