import type { Organization } from '../../core/api/records';
import { useTexts } from '../../i18n/LanguageProvider';
import { codeLabel } from '../../i18n/codeLabels';

interface OrganizationSelectProps {
  organizations: Organization[];
  value: string;
  onChange: (organizationId: string) => void;
  class: string;
  id?: string;
  'aria-label'?: string;
}

// A choice of organisation: "Select organisation…" (the empty value), then one option per
// organisation in reply order, valued by its id and labelled "name (type)".
export function OrganizationSelect({ organizations, value, onChange, ...attributes }: OrganizationSelectProps) {
  const t = useTexts();
  return (
    <select {...attributes} value={value} onChange={(event) => onChange(event.currentTarget.value)}>
      <option value="">{t('dispatch.selectOrganisation')}</option>
      {organizations.map((organization) => (
        <option key={organization.id} value={organization.id}>
          {t('dispatch.organisationChoice', { name: organization.name, type: codeLabel('organisationType', organization.type) })}
        </option>
      ))}
    </select>
  );
}
