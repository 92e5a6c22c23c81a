"""corvlib from Python: every export of the painting engine, typed from its header.

    import corvlib
    with corvlib.Canvas(640, 480) as canvas:
        canvas.add_layer(1)                       # opaque white background
        layer = canvas.add_layer(2, mode="Multiply")
        canvas.load_layer(2, rgba)                # a (480, 640, 4) uint8 array
        page = canvas.flatten()                   # (480, 640, 4) uint8

`corvlib.lib` holds the exports themselves (`corvlib.lib.CVL_SetSize(40)`); a
call whose export records a failure raises `corvlib.Error` with the engine's
message. The engine keeps one canvas per process: a batch of images scales by
processes (one engine each), not by threads.
"""
import ctypes

from . import _bindings
from ._where import LIBRARY

__all__ = ["Error", "lib", "raw", "Canvas", "pointer", "version"]


class Error(RuntimeError):
    """A failure the engine reported through CVL_GetLastError."""


raw = ctypes.CDLL(LIBRARY)
for _name, (_result, _params) in _bindings.PROTOTYPES.items():
    _fn = getattr(raw, _name, None)
    if _fn is None:  # declared but not built yet
        continue
    _fn.restype = _result
    _fn.argtypes = [p[0] for p in _params]


def pointer(buffer):
    """The address of a numpy array, a bytearray or a ctypes object (None stays NULL)."""
    if buffer is None:
        return None
    if isinstance(buffer, int):
        return buffer
    data = getattr(buffer, "ctypes", None)
    if data is not None:  # numpy
        if not buffer.flags["C_CONTIGUOUS"] and not buffer.flags["WRITEABLE"]:
            raise ValueError("array must be contiguous")
        return data.data
    if isinstance(buffer, (bytes, bytearray, memoryview)):
        return ctypes.addressof(ctypes.c_char.from_buffer(bytearray(buffer) if isinstance(buffer, bytes) else buffer))
    return ctypes.addressof(buffer)


def _encode(value, ptype):
    if ptype is ctypes.c_char_p and isinstance(value, str):
        return value.encode()
    if ptype is ctypes.c_void_p and value is not None and not isinstance(value, int):
        return pointer(value)
    return value


class _Exports:
    """The exports, checked: each call clears the last error first and raises
    Error when the export recorded one."""

    def __getattr__(self, name):
        fn = getattr(raw, name)
        proto = _bindings.PROTOTYPES.get(name)
        if proto is None:
            raise AttributeError(name)
        params = proto[1]

        def call(*args):
            if len(args) != len(params):
                raise TypeError("%s takes %d arguments (%s), %d given" % (
                    name, len(params), ", ".join(p[1] for p in params), len(args)))
            raw.CVL_SetLastError(b"")
            result = fn(*[_encode(a, p[0]) for a, p in zip(args, params)])
            message = raw.CVL_GetLastError()
            if message:
                raise Error("%s: %s" % (name, message.decode(errors="replace")))
            if isinstance(result, bytes):
                return result.decode(errors="replace")
            return result

        call.__name__ = name
        call.__doc__ = "%s(%s)" % (name, ", ".join(p[1] for p in params))
        setattr(self, name, call)
        return call

    def __dir__(self):
        return sorted(_bindings.PROTOTYPES)


lib = _Exports()


def version():
    """The version of the header the bindings were made from."""
    return "%d.%d.%d" % _bindings.VERSION


from ._canvas import Canvas  # noqa: E402
