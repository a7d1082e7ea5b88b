#!/usr/bin/env -S /usr/bin/python3
"""Train, export and report all twenty drive models.

    /usr/bin/python3 tools/models/train_all.py [--jobs 5] [--scale 1.0]
                                               [--deadline HH:MM] [--only NAME ...]

Runs the trainings in a pool of processes (one thread each). The 48 kHz and
96 kHz models train first; the 44.1 kHz and 88.2 kHz models start from their
trained weights. Each model keeps a checkpoint under tools/models/cache/, so a
stopped run resumes where it was; a model whose budget is done is not trained
again. Every finished model is exported to resources/models/<type>_<rate>.json
at once; the fixtures and REPORT.md follow when all are there.
"""

import os

# One thread per training process; the pool provides the parallelism.
os.environ.setdefault("OMP_NUM_THREADS", "1")

import argparse  # noqa: E402
import datetime  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402
from concurrent.futures import FIRST_COMPLETED, ProcessPoolExecutor, wait

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import calibrate  # noqa: E402
import circuits  # noqa: E402

# Batches per model (6 updates each) by rate group, and the model each group
# starts from. Sized so the whole set fits in about 50 minutes on 5 cores of a
# shared machine (about 1.2 s a batch at 44.1/48 kHz, 2.5 s at 88.2/96 kHz,
# 4.5 s at 192 kHz); train further with --scale.
BUDGET = {"48k": 480, "44k1": 240, "96k": 280, "88k2": 150, "192k": 220}
PARENT_GROUP = {"44k1": "48k", "88k2": "96k"}


def _log(msg):
    stamp = datetime.datetime.utcnow().strftime("%H:%M:%S")
    print("[%s] %s" % (stamp, msg), flush=True)


def _job(name, batches, parent, deadline):
    import export
    import train
    ckpt = train.train(name, batches, parent=parent, deadline=deadline, log=_log)
    done = ckpt["batches"] >= batches
    export.export_model(name)
    return name, done, ckpt["best_esr"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=5)
    ap.add_argument("--scale", type=float, default=1.0, help="multiply every budget")
    ap.add_argument("--deadline", help="UTC time HH:MM after which trainings stop and save")
    ap.add_argument("--only", nargs="*", help="model names to train")
    ap.add_argument("--no-report", action="store_true")
    args = ap.parse_args()

    if not os.path.exists(calibrate.CALIBRATION_FILE):
        calibrate.main()

    deadline = None
    if args.deadline:
        now = datetime.datetime.utcnow()
        hh, mm = map(int, args.deadline.split(":"))
        d = now.replace(hour=hh, minute=mm, second=0, microsecond=0)
        deadline = d.replace(tzinfo=datetime.timezone.utc).timestamp()

    names = []
    # The 48 and 96 kHz models first (others start from them), the high-rate
    # group next, warm starts last.
    for group in ("48k", "96k", "192k", "44k1", "88k2"):
        for t in range(4):
            names.append("%s_%s" % (circuits.DRIVE_TYPES[t], group))
    if args.only:
        names = [n for n in names if n in args.only]

    def parent_of(name):
        t, g = name.split("_")
        return "%s_%s" % (t, PARENT_GROUP[g]) if g in PARENT_GROUP else None

    finished, results = set(), {}
    pending = list(names)
    running = {}
    t0 = time.time()
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        while pending or running:
            for name in list(pending):
                if len(running) >= args.jobs:
                    break
                parent = parent_of(name)
                if parent is not None and parent in pending + list(running.values()):
                    continue
                budget = int(BUDGET[name.split("_")[1]] * args.scale)
                running[pool.submit(_job, name, budget, parent, deadline)] = name
                pending.remove(name)
            done, _ = wait(list(running), return_when=FIRST_COMPLETED)
            for fut in done:
                name = running.pop(fut)
                n, complete, best = fut.result()
                finished.add(n)
                results[n] = (complete, best)
                _log("%s %s, best val ESR %.4f (%.0f min)" % (
                    n, "finished" if complete else "stopped", best, (time.time() - t0) / 60))

    if not args.no_report:
        import fixtures
        import report
        fixtures.main()
        report.main()


if __name__ == "__main__":
    main()
