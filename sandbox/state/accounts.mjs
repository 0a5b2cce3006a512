// Accounts: signing in with a one-time code, the profile, devices and sessions.
// Methods of SandboxState (state.mjs): `this` is the sandbox's world.
import { randomBytes, randomInt } from 'node:crypto';
import { badRequest, notFound, unauthorized } from '../http.mjs';
import { OTP_LIFETIME_MS, isText, newId, normalisePhone } from './common.mjs';

export const accountsMethods = {
  requestCode(channel, address) {
    const key = channel === 'phone' ? normalisePhone(address) : (isText(address) ? address.trim().toLowerCase() : '');
    const valid = channel === 'phone' ? /^\+?\d{9,15}$/.test(key) : /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(key);
    if (!valid) throw badRequest(channel === 'phone' ? 'Enter a valid phone number, for example +254700100001.' : 'Enter a valid e-mail address.');
    const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
    this.otps.set(`${channel}:${key}`, { code, expiresAt: Date.now() + OTP_LIFETIME_MS });
    return { sent: true, channel: channel === 'phone' ? 'sms' : 'email', expiresInSeconds: OTP_LIFETIME_MS / 1000, devCode: code };
  },

  /** Checks a one-time code and opens a session; unknown addresses become new citizen accounts. */
  verifyCode(channel, address, code, userAgent) {
    if (!isText(code) || code.trim() === '') throw badRequest('Enter the code that was sent to you.');
    const key = channel === 'phone' ? normalisePhone(address) : (isText(address) ? address.trim().toLowerCase() : '');
    if (!key) throw badRequest(channel === 'phone' ? 'The phone number is missing.' : 'The e-mail address is missing.');
    const pending = this.otps.get(`${channel}:${key}`);
    if (!pending || pending.expiresAt < Date.now() || pending.code !== code.trim()) {
      throw unauthorized('The code is incorrect or has expired.', 'invalid_code');
    }
    this.otps.delete(`${channel}:${key}`);
    let user = this.users.find((u) => (channel === 'phone' ? u.phone === key : u.email === key));
    if (!user) {
      user = { id: newId('usr'), key: null, fullName: null, phone: channel === 'phone' ? key : null, email: channel === 'email' ? key : null, roles: [] };
      this.users.push(user);
    }
    const session = {
      id: newId('ses'),
      userId: user.id,
      accessToken: `vat_${randomBytes(24).toString('base64url')}`,
      refreshToken: `vrt_${randomBytes(24).toString('base64url')}`,
      userAgent: userAgent ?? '',
      createdAt: new Date().toISOString(),
    };
    this.sessions.push(session);
    return {
      tokens: { accessToken: session.accessToken, refreshToken: session.refreshToken, tokenType: 'Bearer', expiresIn: 3600 },
      user: this.publicUser(user),
    };
  },

  me(user) {
    return { user: this.publicUser(user) };
  },

  updateProfile(user, changes) {
    if ('fullName' in changes) {
      if (changes.fullName !== null && !isText(changes.fullName)) throw badRequest('fullName must be text.');
      user.fullName = changes.fullName;
    }
    if ('email' in changes) {
      if (changes.email !== null && (!isText(changes.email) || !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(changes.email))) {
        throw badRequest('Enter a valid e-mail address.');
      }
      user.email = changes.email?.toLowerCase() ?? null;
    }
    return { user: this.publicUser(user) };
  },

  devicesOf(user) {
    return this.devices.filter((d) => d.userId === user.id).map(({ userId: _u, ...d }) => d);
  },

  revokeDevice(user, id) {
    const index = this.devices.findIndex((d) => d.id === id && d.userId === user.id);
    if (index < 0) throw notFound('Device not found.');
    this.devices.splice(index, 1);
    return undefined;
  },

  sessionsOf(user, current) {
    return this.sessions
      .filter((s) => s.userId === user.id && !s.revokedAt)
      .map((s) => ({ id: s.id, userAgent: s.userAgent, createdAt: s.createdAt, current: s.id === current.id }));
  },

  revokeSession(user, id) {
    const session = this.sessions.find((s) => s.id === id && s.userId === user.id && !s.revokedAt);
    if (!session) throw notFound('Session not found.');
    session.revokedAt = new Date().toISOString();
    this.sessionRevoked(session);
    return undefined;
  },
};
