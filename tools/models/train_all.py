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

# The base stage: batches per model (6 updates each) by rate group, and the
# model each group starts from.
BUDGET = {"48k": 480, "44k1": 240, "96k": 280, "88k2": 150, "192k": 220}
PARENT_GROUP = {"44k1": "48k", "88k2": "96k"}

# Models that the base budget left furthest from their targets continue the
# base stage to these budgets, one after the other (each with its own
# learning-rate decay).
EXTENDED = {
    "tube_48k": (960, 1440), "tape_48k": (960, 1440), "transistor_48k": (960, 1440),
    "transformer_48k": (960,), "transformer_44k1": (480,), "transistor_96k": (560,),
    "tape_192k": (440,), "transistor_192k": (440,),
}

# The refining and polishing stages: batches per model by rate group, after
# the base stage.
REFINE = {"48k": 1500, "44k1": 1000, "96k": 1260, "88k2": 800, "192k": 980}
POLISH = {"48k": 400, "44k1": 400, "96k": 200, "88k2": 200, "192k": 150}

# Models still short of a target after polishing (held-out ESR, or level
# over the drive sweep) refine and polish again: this many rounds in all, each
# from the previous round's polished weights, with the same budgets.
ROUNDS = {"tube_48k": 3, "transistor_48k": 8, "transformer_48k": 4,
          "transistor_88k2": 2, "transistor_96k": 2, "transformer_192k": 3,
          "transformer_88k2": 3, "transformer_96k": 2, "transistor_44k1": 4,
          "tube_44k1": 2}

# Models whose first samples after silence overshoot the circuit finish with
# an onset stage of this many batches: polishing again from the best weights,
# with half of each batch starting from the zero state just before a clip's
# onset (mostly onsets that jump straight to a loud sample) and a heavier
# overshoot term.
ONSET = {"tube_44k1": 800, "tape_48k": 800, "transistor_44k1": 800, "tube_88k2": 800}

# Models still short of their held-out ESR after their rounds finish with
# refreshing stages of these many batches: the refining stage's batches from
# the exported weights with a fresh optimiser and the level stage's energy
# term.
REFRESH = {"tube_48k": (2000,)}

# Models whose level in heavy saturation and whose low full-scale sine fall
# short finish with flat refreshing stages of these many batches: refreshing
# stages whose loss weighs the plain ESR up against the pre-emphasised one.
FLAT = {"transistor_192k": (1200,)}

# Models whose level over the drive sweep still strays after that finish with
# sweep stages of these many batches: flat refreshing stages with some of
# each batch taken from pink noise at the drive sweep's levels.
SWEEP = {"transistor_192k": (1000,)}

# Models whose level over the drive sweep strays from the circuit's finish
# with level stages of these many batches, one after the other, each from the
# previous one's best weights: the onset stage's batches with an energy term
# in the loss and the sweep's level in the score.
LEVEL = {"tape_44k1": (800,) * 4, "transistor_44k1": (800,) * 3, "tape_48k": (800,),
         "tape_88k2": (800,) * 3, "transistor_88k2": (800,) * 8, "tube_96k": (800,),
         "tape_96k": (800,) * 2, "transistor_96k": (800,) * 4, "tape_192k": (800,) * 3}

# Models whose network, freshly reset, still meets a loud start with far more
# than the circuit's output finish with reset stages of these many batches:
# level stages with a term in the loss for the network's answer to steps from
# the zero state against the circuit's.
RESET = {"tape_88k2": (800,) * 3, "tape_96k": (800,) * 3, "tape_192k": (800,)}


def _log(msg):
    stamp = datetime.datetime.utcnow().strftime("%H:%M:%S")
    print("[%s] %s" % (stamp, msg), flush=True)


def base_end(name):
    """Batch count at which the base stage of model `name` ends."""
    return EXTENDED.get(name, (BUDGET[name.split("_")[1]],))[-1]


def refine_steps(name, scale=1.0):
    """The refining, polishing, onset, refreshing, sweep, level and reset
    steps of model `name`, as (budget, stage, start): one refining and one
    polishing step per round, then the onset, refreshing, flat refreshing,
    sweep, level and reset steps if the model has them."""
    group = name.split("_")[1]
    steps, start = [], base_end(name)
    for _ in range(ROUNDS.get(name, 1)):
        refine_end = start + int(REFINE[group] * scale)
        steps += [(refine_end, "refine", start), (refine_end + POLISH[group], "polish", refine_end)]
        start = refine_end + POLISH[group]
    if name in ONSET:
        steps.append((start + ONSET[name], "onset", start))
        start += ONSET[name]
    for stage, table in (("refresh", REFRESH), ("flat", FLAT), ("sweep", SWEEP), ("level", LEVEL),
                         ("reset", RESET)):
        for budget in table.get(name, ()):
            steps.append((start + budget, stage, start))
            start += budget
    return tuple(steps)


def scheduled_batches(name, scale=1.0):
    """Batch count at which the training of model `name` is complete."""
    return refine_steps(name, scale)[-1][0]


def _job(name, steps, parent, deadline):
    """Train `name` through steps of (budget, stage, start) in turn; the
    stage None is the base stage."""
    import export
    import train
    for budget, stage, start in steps:
        ckpt = train.train(name, budget, parent=parent, deadline=deadline, log=_log,
                           stage=stage, start=start)
        if ckpt["batches"] < budget:
            break
    done = ckpt["batches"] >= steps[-1][0]
    export.export_model(name)
    return name, done, ckpt["best_esr"]


def _run_stage(label, tasks, jobs, parent_of, deadline):
    """Run (name, steps) tasks in a pool; a model whose parent
    is among the tasks waits for it. Returns True when every task finished."""
    pending, running, all_done = list(tasks), {}, True
    t0 = time.time()
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        while pending or running:
            waiting_on = [t[0] for t in pending] + list(running.values())
            for task in list(pending):
                if len(running) >= jobs:
                    break
                name, steps = task
                parent = parent_of(name)
                if parent in waiting_on:
                    continue
                running[pool.submit(_job, name, steps, parent, deadline)] = name
                pending.remove(task)
            done, _ = wait(list(running), return_when=FIRST_COMPLETED)
            for fut in done:
                name = running.pop(fut)
                n, complete, best = fut.result()
                all_done = all_done and complete
                _log("%s %s: %s, val ESR %.4f (%.0f min)" % (
                    label, n, "finished" if complete else "stopped", best, (time.time() - t0) / 60))
    return all_done


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=5)
    ap.add_argument("--scale", type=float, default=1.0, help="multiply the refining budget")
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
        if d <= now:
            d += datetime.timedelta(days=1)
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

    base = [(n, ((BUDGET[n.split("_")[1]], None, None),)) for n in names]
    extended = [(n, tuple((b, None, None) for b in EXTENDED[n])) for n in names if n in EXTENDED]
    # Refining, polishing, the onset, refreshing, sweep, level and reset
    # stages, the longest trainings first.
    refine = [(n, refine_steps(n, args.scale)) for g in ("96k", "192k", "88k2", "48k", "44k1")
              for n in names if n.endswith("_" + g)]
    complete = _run_stage("base", base, args.jobs, parent_of, deadline)
    complete = complete and _run_stage("extended", extended, args.jobs, lambda n: None, deadline)
    if complete:
        _run_stage("refine, polish and the later stages", refine, args.jobs,
                   lambda n: None, deadline)

    if not args.no_report:
        import fixtures
        import report
        fixtures.main()
        report.main()


if __name__ == "__main__":
    main()
