import type { Organization } from '../../core/api/records';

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
  return (
    <select {...attributes} value={value} onChange={(event) => onChange(event.currentTarget.value)}>
      <option value="">Select organisation…</option>
      {organizations.map((organization) => (
        <option key={organization.id} value={organization.id}>
          {organization.name} ({organization.type})
        </option>
      ))}
    </select>
  );
}
