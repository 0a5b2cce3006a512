import { useRef } from 'preact/hooks';

export interface NewestReply {
  /** Numbers a load as it starts; later loads get higher tickets. */
  begin(): number;
  /** True when the load's reply may be shown: nothing newer has been shown already. Marks it shown. */
  accept(ticket: number): boolean;
  /** True when no load has started after this one. */
  isNewest(ticket: number): boolean;
}

// Loads overlap when triggers come quickly; replies can end in any order. A reply is shown only
// when no newer load's reply has been shown already, so an old list never replaces a fresh one.
export function useNewestReply(): NewestReply {
  const state = useRef({ started: 0, shown: 0 });
  return {
    begin: () => ++state.current.started,
    accept(ticket) {
      if (ticket <= state.current.shown) return false;
      state.current.shown = ticket;
      return true;
    },
    isNewest: (ticket) => ticket === state.current.started,
  };
}
