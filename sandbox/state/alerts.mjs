// Alerts and disasters, read-only.
// Methods of SandboxState (state.mjs): `this` is the sandbox's world.

export const alertsMethods = {
  activeAlerts() {
    return this.alerts.filter((a) => a.status === 'active');
  },

  disasterList() {
    return this.disasters;
  },

  disasterDashboard() {
    const active = this.disasters.filter((d) => d.status === 'active');
    const byType = [];
    for (const disaster of active) {
      const line = byType.find((t) => t.type === disaster.type);
      if (line) line.count += 1;
      else byType.push({ type: disaster.type, count: 1 });
    }
    return {
      activeDisasters: active.length,
      affectedEstimate: active.reduce((sum, d) => sum + (d.affectedEstimate ?? 0), 0),
      byType,
    };
  },
};
