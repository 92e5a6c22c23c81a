"""The Python package against the built library."""
import os
import re
import subprocess
import sys

import numpy as np
import pytest

import corvlib
from corvlib import _bindings

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
EXAMPLES = os.path.join(ROOT, "python", "examples")


def test_every_declared_export_is_typed_from_the_header():
    with open(os.path.join(ROOT, "include", "corvlib.h")) as f:
        declared = set(re.findall(r"^[a-z].*?\b(CVL_\w+|BankAdrs)\(.*\);$", f.read(), re.M))
    assert declared == set(_bindings.PROTOTYPES)
    restype, params = _bindings.PROTOTYPES["CVL_Render"]
    assert [p[1] for p in params] == ["view", "stride", "x", "y", "width", "height"]


def test_wrong_argument_count_names_the_parameters():
    with pytest.raises(TypeError, match="src, stride, layer"):
        corvlib.lib.CVL_LoadRGBA32Layer(None, 4)


def test_layer_round_trip_and_flatten_with_a_blend_mode():
    with corvlib.Canvas(24, 16) as c:
        c.add_layer(1, fill=(255, 255, 255, 255))
        c.add_layer(2, mode="Multiply")
        top = np.zeros((16, 24, 4), np.uint8)
        top[..., 0] = 128
        top[:, :12, 3] = 255          # the left half opaque, the right half clear
        c.load_layer(2, top)
        assert (c.layer(2)[:, :12] == top[:, :12]).all()
        page = c.flatten()
        assert tuple(page[5, 3]) == (128, 0, 0, 255)
        assert tuple(page[5, 20]) == (255, 255, 255, 255)


def test_engine_failures_raise_with_the_engine_message():
    with corvlib.Canvas(8, 8):
        corvlib.raw.CVL_SetLastError(b"")
        with pytest.raises(corvlib.Error, match="CVL_SetLastError: boom"):
            corvlib.lib.CVL_SetLastError("boom")


def test_one_canvas_at_a_time():
    with corvlib.Canvas(8, 8):
        with pytest.raises(corvlib.Error, match="one canvas per process"):
            corvlib.Canvas(4, 4).__enter__()
    with corvlib.Canvas(4, 4) as again:   # closed, so the next one opens
        assert again.width == 4


def test_stroke_undo_and_redo():
    with corvlib.Canvas(64, 32) as c:
        c.add_layer(2)
        c.select(2)
        c.brush(size=10)
        c.stroke([(x, 16) for x in range(8, 56, 2)], color=(0, 0, 255))
        painted = c.layer(2)
        assert painted[16, 32, 2] > 200 and painted[16, 32, 3] > 200
        corvlib.lib.CVL_Undo()
        assert c.layer(2)[16, 32, 3] == 0
        corvlib.lib.CVL_Redo()
        assert (c.layer(2) == painted).all()


def test_read_of_a_missing_file_raises(tmp_path):
    with corvlib.Canvas(4, 4) as c:
        with pytest.raises(corvlib.Error):
            c.read(str(tmp_path / "none.png"))


def run_example(*args):
    env = dict(os.environ)
    return subprocess.run([sys.executable] + list(args), cwd=EXAMPLES, env=env, check=True,
                          capture_output=True, text=True)


def test_paint_and_compose_examples(tmp_path):
    stroke = tmp_path / "stroke.png"
    run_example("paint_stroke.py", str(stroke))
    with corvlib.Canvas(1, 1) as c:
        img = c.read(str(stroke))
    assert img.shape == (200, 400, 4)
    blue = (img[..., 2] > 150) & (img[..., 0] < 100)
    assert blue.sum() > 2000 and tuple(img[5, 5]) == (255, 255, 255, 255)

    out = tmp_path / "composed.png"
    run_example("compose.py", str(out), str(stroke), str(stroke) + ":Multiply:100")
    with corvlib.Canvas(1, 1) as c:
        comp = c.read(str(out))
    # multiplying the stroke by itself darkens it and leaves the white alone
    assert comp[blue][:, 2].mean() < img[blue][:, 2].mean()
    assert tuple(comp[5, 5]) == (255, 255, 255, 255)


def make_folder(folder, count):
    os.makedirs(folder, exist_ok=True)
    with corvlib.Canvas(48, 32) as c:
        c.add_layer(1)
        for i in range(count):
            img = np.zeros((32, 48, 4), np.uint8)
            img[..., 0] = 40 * i
            img[:, : 8 + 4 * i, 1] = 255
            img[..., 3] = 255
            c.load_layer(1, img)
            c.save(os.path.join(folder, "image%02d.png" % i))


def have_effect(name):
    if not hasattr(corvlib.raw, "CVL_IPLImageProcess"):
        return False
    with corvlib.Canvas(1, 1) as c:
        c.add_layer(1)
        c.select(1)
        try:
            c.effect(name)
        except corvlib.Error:
            return False
    return True


@pytest.mark.skipif(not have_effect("Negative"), reason="the effect is not built")
def test_effect_chain_over_a_folder_alone_and_with_dask(tmp_path):
    src, out1, out2 = tmp_path / "in", tmp_path / "out1", tmp_path / "out2"
    make_folder(str(src), 6)
    run_example("effects_folder.py", str(src), str(out1), "Negative")
    result = run_example("dask_batch.py", str(src), str(out2), "--workers", "2", "Negative")
    assert "6 images" in result.stdout and "megapixels/s" in result.stdout
    print(result.stdout)
    for name in sorted(os.listdir(src)):
        with corvlib.Canvas(1, 1) as c:
            a = c.read(str(out1 / name))
            b = c.read(str(out2 / name))
            original = c.read(str(src / name))
        assert (a == b).all()
        assert (a[..., :3] == 255 - original[..., :3]).all()
