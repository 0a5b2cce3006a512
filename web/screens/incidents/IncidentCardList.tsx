import { memo } from 'preact/compat';
import { useMemo, useRef } from 'preact/hooks';
import type { Incident } from '../../core/api/records';
import { IncidentCard } from './IncidentCard';
import { useProgressiveCount } from './useProgressiveCount';

// Enough cards to fill a tall window; drawn in the same commit that shows the list.
const FIRST_SCREENFUL = 40;
// Cards added per idle moment afterwards: a few tens of milliseconds of work at most.
const STEP = 250;

interface IncidentCardListProps {
  incidents: Incident[];
  hrefPrefix: string;
  term: string;
}

// Every incident as a card, in the order received. Thousands of cards built in one go keep the
// window blank for half a second, so the first screenful is drawn at once and the rest is added
// in idle moments.
export function IncidentCardList({ incidents, hrefPrefix, term }: IncidentCardListProps) {
  // A new term marks other text in every card: like a new list, it is drawn again from its first
  // screenful, rather than redrawing the thousands of cards already drawn in one go.
  const drawn = useMemo(() => [...incidents], [incidents, term]);
  const count = useProgressiveCount(drawn, FIRST_SCREENFUL, STEP);
  // Each list drawn anew gets a container of its own: the old cards then leave the document in one
  // step rather than one by one.
  const generation = useRef({ drawn, key: 0 });
  if (generation.current.drawn !== drawn) generation.current = { drawn, key: generation.current.key + 1 };
  const runs = [<CardRun key={0} incidents={drawn} start={0} end={Math.min(FIRST_SCREENFUL, count)} hrefPrefix={hrefPrefix} term={term} />];
  for (let start = FIRST_SCREENFUL; start < count; start += STEP) {
    runs.push(<CardRun key={start} incidents={drawn} start={start} end={Math.min(start + STEP, count)} hrefPrefix={hrefPrefix} term={term} />);
  }
  return (
    <div key={generation.current.key} class="card-list">
      {runs}
    </div>
  );
}

interface CardRunProps extends IncidentCardListProps {
  start: number;
  end: number;
}

// A run of consecutive cards, without a wrapper of its own. Memoised: adding a run leaves the
// runs already drawn untouched, instead of walking every card drawn so far.
const CardRun = memo(function CardRun({ incidents, start, end, hrefPrefix, term }: CardRunProps) {
  return (
    <>
      {incidents.slice(start, end).map((incident) => (
        <IncidentCard key={incident.id} incident={incident} hrefPrefix={hrefPrefix} term={term} />
      ))}
    </>
  );
});
