// The twelve outline glyphs of the interface: 24-unit, stroke 2 scaling with size, round caps and joins,
// drawn in the current text colour. Named imports keep the bundle to these twelve.
import {
  BadgeCheck,
  Bell,
  Building,
  LogOut,
  MapPin,
  Moon,
  PhoneCall,
  Radio,
  Settings,
  Shield,
  Siren,
  Sun,
} from 'lucide-preact';
import type { LucideIcon } from 'lucide-preact';
import type { JSX } from 'preact';

export interface GlyphProps {
  size?: number;
}

export type Glyph = (props: GlyphProps) => JSX.Element;

function glyph(Icon: LucideIcon): Glyph {
  return ({ size = 16 }: GlyphProps) => <Icon size={size} aria-hidden="true" />;
}

export const ShieldGlyph = glyph(Shield);
export const SirenGlyph = glyph(Siren);
export const PhoneCallGlyph = glyph(PhoneCall);
export const RadioGlyph = glyph(Radio);
export const BellGlyph = glyph(Bell);
export const BuildingGlyph = glyph(Building);
export const MapPinGlyph = glyph(MapPin);
export const BadgeCheckGlyph = glyph(BadgeCheck);
export const SettingsGlyph = glyph(Settings);
export const MoonGlyph = glyph(Moon);
export const SunGlyph = glyph(Sun);
export const LogOutGlyph = glyph(LogOut);
