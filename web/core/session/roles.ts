// Role groups: they change what a screen shows, never which navigation entries exist.

export const CommandRoles: readonly string[] = ['dispatcher', 'agency-admin', 'government-officer', 'super-admin'];
export const ReviewerRoles: readonly string[] = ['agency-admin', 'super-admin'];

export function hasCommandRole(roles: readonly string[] | null | undefined): boolean {
  return (roles ?? []).some((role) => CommandRoles.includes(role));
}

export function hasReviewerRole(roles: readonly string[] | null | undefined): boolean {
  return (roles ?? []).some((role) => ReviewerRoles.includes(role));
}
