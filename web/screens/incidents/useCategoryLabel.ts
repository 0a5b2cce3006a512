import { useLoad } from '../../core/load/useLoad';

/**
 * The words for a category slug: the label the report form offered, where the categories are
 * known (loaded, or kept from the last load); the slug as sent otherwise.
 */
export function useCategoryLabel(): (slug: string) => string {
  // A failure leaves the slug: the screen that shows it has its own message to give.
  const categories = useLoad({ load: (operations) => operations.categories(), remember: 'categories', failureText: null }).data;
  return (slug) => categories?.find((category) => category.slug === slug)?.labelEn || slug;
}
