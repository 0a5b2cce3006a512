import { useEffect, useRef, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { failureMessage } from '../../core/failure';
import type { Incident } from '../../core/records';
import { readItems, readList } from '../replyShape';
import { useNewestReply } from './newestReply';

// What a card cannot do without.
const INCIDENT_SHAPE = { id: 'text', ref: 'text' } as const;

export interface IncidentListState {
  incidents: Incident[];
  loading: boolean;
  error: string | null;
}

// Loads the network's incidents (command users) or the user's own, again whenever the token, the
// role test or the reload trigger changes. Loads may overlap: an older reply never replaces a newer
// one, and loading lasts until the newest load has ended. An error, once set, stays.
export function useIncidentList(token: string | null, commandUser: boolean, reloadTrigger: number): IncidentListState {
  const [incidents, setIncidents] = useState<Incident[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const newest = useNewestReply();
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  useEffect(() => {
    if (!token) return;
    const ticket = newest.begin();
    setLoading(true);
    const request = commandUser
      ? Api.commandIncidents(token).then((page) => readItems<Incident>(page, INCIDENT_SHAPE))
      : Api.myIncidents(token).then((list) => readList<Incident>(list, INCIDENT_SHAPE));
    request
      .then(
        (items) => {
          if (mounted.current && newest.accept(ticket)) setIncidents(items);
        },
        (failure: unknown) => {
          if (!mounted.current || !newest.accept(ticket)) return;
          const message = failureMessage(failure, 'Failed to load incidents');
          if (message) setError(message);
        },
      )
      .finally(() => {
        if (mounted.current && newest.isNewest(ticket)) setLoading(false);
      });
  }, [token, commandUser, reloadTrigger]);

  return { incidents, loading, error };
}
