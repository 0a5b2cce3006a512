// What an application row shows, in the form's list and in the review alike; a reply lacking it
// counts as a failed load.
export const APPLICATION_SHAPE = { id: 'text', organizationName: 'text', category: 'text', state: 'text' } as const;
