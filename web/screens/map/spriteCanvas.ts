import { Canvas, type PathOptions, type Point, type RendererOptions } from 'leaflet';

// The members of Leaflet's canvas renderer and circle markers that drawing reaches; Leaflet 1.9
// keeps them on the objects but leaves them out of its typings.
interface CircleInternals {
  _point: Point;
  _radius: number;
  _radiusY?: number;
  _empty(): boolean;
  options: PathOptions;
}

interface CanvasInternals {
  _ctx: CanvasRenderingContext2D;
  _drawing: boolean;
  _sprites?: Map<string, HTMLCanvasElement>;
}

const baseUpdateCircle = (Canvas.prototype as unknown as { _updateCircle(this: CanvasInternals, layer: CircleInternals): void })
  ._updateCircle;

// Half the side of a circle's sprite: the radius, half the outline, and a pixel for anti-aliasing.
const spriteHalf = (radius: number, weight: number) => Math.ceil(radius + weight / 2) + 1;

// One circle drawn exactly as the canvas renderer draws it (fill, then outline), on its own small canvas.
function drawSprite(options: PathOptions, radius: number, scale: number): HTMLCanvasElement {
  const weight = options.stroke === false ? 0 : (options.weight ?? 3);
  const half = spriteHalf(radius, weight);
  const sprite = document.createElement('canvas');
  sprite.width = sprite.height = Math.ceil(2 * half * scale);
  const ctx = sprite.getContext('2d')!;
  ctx.scale(scale, scale);
  ctx.beginPath();
  ctx.arc(half, half, radius, 0, Math.PI * 2, false);
  if (options.fill !== false) {
    ctx.globalAlpha = options.fillOpacity ?? 0.2;
    ctx.fillStyle = options.fillColor ?? options.color ?? '#3388ff';
    ctx.fill((options.fillRule ?? 'evenodd') as CanvasFillRule);
  }
  if (weight !== 0) {
    ctx.globalAlpha = options.opacity ?? 1;
    ctx.lineWidth = weight;
    ctx.strokeStyle = options.color ?? '#3388ff';
    ctx.lineCap = (options.lineCap ?? 'round') as CanvasLineCap;
    ctx.lineJoin = (options.lineJoin ?? 'round') as CanvasLineJoin;
    ctx.stroke();
  }
  return sprite;
}

/**
 * Leaflet's canvas renderer, except that a plain circle marker is stamped from a picture of it
 * drawn once per style. Rasterising ten thousand anti-aliased paths takes the engine hundreds of
 * milliseconds; copying a small picture ten thousand times takes a fraction of that. Shapes,
 * colours and hit testing are Leaflet's own; only the centre snaps to the nearest pixel.
 */
export const SpriteCanvas = Canvas.extend({
  _updateCircle(this: CanvasInternals, layer: CircleInternals) {
    const options = layer.options;
    if (!this._drawing || layer._empty()) return;
    if (layer._radiusY !== undefined || options.dashArray) {
      baseUpdateCircle.call(this, layer);
      return;
    }
    const radius = Math.max(Math.round(layer._radius), 1);
    const weight = options.stroke === false ? 0 : (options.weight ?? 3);
    const scale = window.devicePixelRatio || 1;
    const key = [options.color, options.fillColor, options.fill, options.fillOpacity, options.stroke, weight, options.opacity, radius, scale].join('|');
    this._sprites ??= new Map();
    let sprite = this._sprites.get(key);
    if (!sprite) {
      sprite = drawSprite(options, radius, scale);
      this._sprites.set(key, sprite);
    }
    const half = spriteHalf(radius, weight);
    const side = 2 * half;
    this._ctx.globalAlpha = 1;
    this._ctx.drawImage(sprite, Math.round(layer._point.x) - half, Math.round(layer._point.y) - half, side, side);
  },
}) as unknown as new (options?: RendererOptions) => Canvas;
