// A responder category as the form shows it: "ambulance_crew" reads "ambulance crew".
export function categoryLabel(category: string): string {
  return category.replaceAll('_', ' ');
}
