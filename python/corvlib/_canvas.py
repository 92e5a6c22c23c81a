"""The canvas as a context manager, with numpy arrays in and out."""
import numpy as np

from . import lib, raw, Error


def _rgba(array, height, width):
    a = np.ascontiguousarray(array, dtype=np.uint8)
    if a.ndim == 3 and a.shape[2] == 3:
        a = np.concatenate([a, np.full(a.shape[:2] + (1,), 255, np.uint8)], axis=2)
    if a.shape != (height, width, 4):
        raise ValueError("expected a (%d, %d, 4) or (%d, %d, 3) uint8 array, got %s"
                         % (height, width, height, width, a.shape))
    return a


class Canvas:
    """The engine's one canvas, created on entry and deleted on exit.

    Slot 1 is the background, slots 2 and up draw on top of it; slot 0 is the
    tracing layer. Colours of brushes are 16-bit (0..65535) like the engine's.
    """

    _open = False
    current = None

    def __init__(self, width, height, max_brush=256, undo_levels=20, undo_mb=256):
        self.width, self.height = int(width), int(height)
        self.max_brush = max_brush
        self.undo_levels, self.undo_mb = undo_levels, undo_mb

    def __enter__(self):
        if Canvas._open:
            raise Error("the engine keeps one canvas per process; close the other first")
        raw.CVL_IPLInit()
        lib.CVL_CreateImage(None, self.width, self.height, self.max_brush, 0)
        lib.CVL_SetUndoLevels(self.undo_levels)
        lib.CVL_SetUndoMB(self.undo_mb)
        Canvas._open = True
        return self

    def __exit__(self, *exc):
        raw.CVL_DeleteImage()
        raw.CVL_IPLExit()
        Canvas._open = False
        return False

    def add_layer(self, slot, mode="Normal", opacity=100, visible=True, fill=None):
        """Creates a layer in `slot`, shown with the blend mode and opacity (percent)."""
        if lib.CVL_CreateLayer(slot, self.width, self.height) == 0:
            raise Error("CVL_CreateLayer: slot %d could not be created" % slot)
        lib.CVL_SetLayerOptions(slot, 1 if visible else 0, 0, int(opacity), mode)
        if fill is not None:
            self.load_layer(slot, np.broadcast_to(np.asarray(fill, np.uint8), (self.height, self.width, len(fill))))
        return slot

    def select(self, slot):
        """Makes `slot` the current layer (and its state the undo save point)."""
        lib.CVL_SetLayer(slot)
        self.current = slot

    def load_layer(self, slot, array):
        """Replaces the pixels of `slot` with an 8-bit RGBA (or RGB) array."""
        a = _rgba(array, self.height, self.width)
        lib.CVL_LoadRGBA32Layer(a, self.width * 4, slot, 0, 0, self.width, self.height, 0)

    def layer(self, slot):
        """The pixels of `slot` as a (height, width, 4) uint8 array."""
        out = np.empty((self.height, self.width, 4), np.uint8)
        lib.CVL_GetRGBA32Layer(out, self.width * 4, slot)
        return out

    def flatten(self):
        """The visible layers merged into one (height, width, 4) uint8 page."""
        plane = np.zeros((self.height, self.width, 4), np.uint16)
        lib.CVL_Merge(plane)
        return (plane >> 8).astype(np.uint8)

    def save(self, path, dpi=72):
        """Writes the flattened page in the format of the path's extension."""
        import os
        ext = os.path.splitext(path)[1].lower()
        lib.CVL_SavePageToFileRGB32(path, ext, dpi)
        if not os.path.exists(path) or os.path.getsize(path) == 0:
            raise Error("CVL_SavePageToFileRGB32: %s was not written: %s"
                        % (path, (raw.CVL_GetLastError() or b"").decode(errors="replace")))

    def read(self, path):
        """Reads an image file as a (height, width, 4) uint8 array (the engine's
        incoming-image buffer); raises Error when the file cannot be read."""
        if lib.CVL_ReadFromFile(path) == 0:
            raise Error("CVL_ReadFromFile: %s could not be read" % path)
        return read_incoming()

    def effect(self, name, sliders=(), style1=0, style2=0, flags=(), color=(0, 0, 0), variant=1, path=""):
        """Runs a named effect on the current layer. Sliders are percentages
        (0..100, passed to the engine in tenths); flags are booleans."""
        s = [int(round(v * 10)) for v in sliders] + [0] * (6 - len(sliders))
        f = [1 if v else 0 for v in flags] + [0] * (6 - len(flags))
        lib.CVL_IPLAllocSrcBuffer32()
        lib.CVL_IPLAllocDstBuffer32()
        lib.CVL_IPLImageProcess(0, name, int(variant), *s[:6], int(style1), int(style2), *f[:6],
                                int(color[0]), int(color[1]), int(color[2]), path)

    def brush(self, size=40, softness=12, opacity=100, density=256):
        """A soft round brush of `size` pixels."""
        lib.CVL_SetSize(int(size))
        lib.CVL_SetTool(1.0, 0, 0, 0, 255, 0, int(softness), 0, 0, 0, 0, 0, 0, "", "", 0)
        lib.CVL_SetAlpha(int(opacity))
        lib.CVL_SetDensity(int(density))

    def stroke(self, points, color, slot=None, mode="Normal"):
        """Paints dabs at `points` ((x, y) pairs) in an 8-bit RGB colour into
        the current layer (or `slot`) and records one undo step."""
        if slot is not None:
            self.select(slot)
        lib.CVL_CreatePaintLayer(100, 100, mode)
        r, g, b = (int(c) << 8 for c in color)
        for x, y in points:
            lib.CVL_DrawDabGrit(int(x), int(y), r, g, b)
        if self.current is None:
            raise Error("no current layer: call select() first")
        lib.CVL_MergePaintLayer(self.current)
        lib.CVL_SaveUndoBuffer(1, 1)


def read_incoming():
    """The engine's incoming-image buffer as a (height, width, 4) uint8 array."""
    w, h = lib.CVL_GetNewRGBAWidth(), lib.CVL_GetNewRGBAHeight()
    out = np.empty((h, w, 4), np.uint8)
    lib.CVL_GetNewRGBA32(out)
    return out
