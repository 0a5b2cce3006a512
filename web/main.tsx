import { render } from 'preact';

function Root() {
  return <main class="boot">VELMORA</main>;
}

render(<Root />, document.getElementById('root')!);
