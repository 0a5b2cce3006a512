// Shown in the whole window while the stored session is being restored.
export function SplashScreen() {
  return (
    <div class="splash" data-testid="splash">
      <span class="splash-mark">VELMORA</span>
    </div>
  );
}
