#!/usr/bin/env python3
"""Runs an effect chain over a folder with Dask, one engine per worker process.

    python3 dask_batch.py IN_DIR OUT_DIR [--workers N] [--scheduler ADDRESS] [STEP ...]

The engine keeps one canvas per process, so the batch scales by processes:
`dask.bag` spreads the files over worker processes, each of which runs the
chain with its own engine. Without --scheduler the workers are local
processes; with the address of a Dask cluster's scheduler the same code runs
on the cluster's workers (each needs corvlib installed).
"""
import argparse
import os
import time

import dask
import dask.bag as db

from effects_folder import DEFAULT_CHAIN, images_in, parse_chain, process


def run_one(args):
    path, out_dir, chain = args
    out = os.path.join(out_dir, os.path.splitext(os.path.basename(path))[0] + ".png")
    start = time.perf_counter()
    pixels = process(path, out, chain)
    return os.getpid(), pixels, time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("in_dir")
    parser.add_argument("out_dir")
    parser.add_argument("steps", nargs="*")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--scheduler", help="address of a Dask cluster's scheduler")
    opts = parser.parse_intermixed_args()
    chain = parse_chain(opts.steps or DEFAULT_CHAIN)
    os.makedirs(opts.out_dir, exist_ok=True)
    files = images_in(opts.in_dir)
    bag = db.from_sequence([(f, opts.out_dir, chain) for f in files], npartitions=max(1, min(len(files), opts.workers)))
    start = time.perf_counter()
    if opts.scheduler:
        from dask.distributed import Client
        with Client(opts.scheduler):
            results = bag.map(run_one).compute()
    else:
        # One partition a task: dask would otherwise hand several to the
        # first worker process that is ready.
        results = bag.map(run_one).compute(scheduler="processes", num_workers=opts.workers, chunksize=1)
    elapsed = time.perf_counter() - start
    per_worker = {}
    for pid, pixels, seconds in results:
        n, px, s = per_worker.get(pid, (0, 0, 0.0))
        per_worker[pid] = (n + 1, px + pixels, s + seconds)
    print("%d images in %.2f s on %d worker processes" % (len(results), elapsed, len(per_worker)))
    for pid, (n, px, s) in sorted(per_worker.items()):
        print("  worker %d: %d images, %.1f megapixels/s" % (pid, n, px / 1e6 / s if s > 0 else 0.0))


if __name__ == "__main__":
    main()
