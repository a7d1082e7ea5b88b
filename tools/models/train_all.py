#!/usr/bin/env -S /usr/bin/python3
"""Train, export and report all twenty drive models.

    /usr/bin/python3 tools/models/train_all.py [--jobs 5] [--deadline HH:MM]
                                               [--only NAME ...] [--no-report]

Calibrates the circuits if calibration.json is missing, then trains every
model through its recipe (RECIPES) in a pool of processes (one thread each).
The 44.1 kHz and 88.2 kHz models start from the trained 48 kHz and 96 kHz
models of their type, the 192 kHz iron model from the 96 kHz one. Each model
keeps a checkpoint under tools/models/cache/, so a stopped run resumes where
it was; a model whose recipe is done is only exported again. Every finished
model is exported to resources/models/<type>_<rate>.json at once; the C++
fixture and REPORT.md follow when all are there.
"""

import os

# One thread per training process; the pool provides the parallelism.
os.environ.setdefault("OMP_NUM_THREADS", "1")

import argparse  # noqa: E402
import datetime  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402
from concurrent.futures import FIRST_COMPLETED, ProcessPoolExecutor, wait  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import calibrate  # noqa: E402
import circuits  # noqa: E402

# The recipe of each rate group that trains from random weights: (stage,
# batches) in turn.
GROUP_RECIPES = {
    "48k": (("base", 1200), ("refine", 500), ("reset", 200)),
    "96k": (("base", 1100), ("refine", 500), ("reset", 200)),
    "192k": (("base", 800), ("refine", 500), ("reset", 200)),
}
# A warm-started model starts from the trained model of its type at a
# neighbouring rate and needs fewer batches: the 44.1 and 88.2 kHz groups,
# and the 192 kHz iron network, which from random weights settled far from
# its 96 kHz sibling (at 7 % held-out ESR, where the 96 kHz network's
# weights alone gave 8 % and fine-tuned 2.5 %).
WARM_RECIPE = (("base", 300), ("refine", 300), ("reset", 150))
PARENT_GROUP = {"44k1": "48k", "88k2": "96k"}
WARM_STARTS = {"iron_192k": "iron_96k"}

# Stages some models run after their group's recipe: longer training where
# the group's recipe left them short of their targets, the pooled term where
# the loudest material stayed off, stages against folding for the 192 kHz
# networks that "Ultra Mode" runs and for tube, tape and fuzz at the base
# rates, and harmonic terms where a network's harmonics strayed from its
# circuit's. A step may change settings of its stage by keyword (see
# train.stage_bounds). A base-rate network keeps its harmonic term while it
# learns not to fold, so that "Ultra Mode" keeps its character.
# Tape at 44.1 and 48 kHz keeps the onset stage's step weight and a peak
# limit of 1.5 in its later stages (see README).
_KEEP_CHARACTER = {"harmonic": 0.02}
_TAPE_LATER = {"reset": 1.0, "peak_limit": 1.5}
_TAPE_FOLDING = dict(_TAPE_LATER, overshoot=0.2, **_KEEP_CHARACTER)
FURTHER_STAGES = {
    "tube_48k": (("refine", 600, {"harmonic": 0.02}), ("alias", 600, _KEEP_CHARACTER)),
    "tube_44k1": (("refine", 300, {"harmonic": 0.02}), ("alias", 300, _KEEP_CHARACTER)),
    "tape_48k": (("onset", 600), ("harmonic", 600, _TAPE_LATER), ("alias", 600, _TAPE_FOLDING)),
    "tape_44k1": (("onset", 300), ("harmonic", 300, _TAPE_LATER), ("alias", 300, _TAPE_FOLDING)),
    "iron_48k": (("refine", 1800), ("reset", 200), ("refine", 800, {"pooled": 1.0}),
                 ("refine", 600, {"pooled": 3.0})),
    "iron_88k2": (("refine", 400, {"pooled": 1.0}),),
    "fuzz_48k": (("harmonic", 600), ("alias", 600, _KEEP_CHARACTER)),
    "fuzz_44k1": (("harmonic", 300), ("alias", 300, _KEEP_CHARACTER)),
    "fuzz_192k": (("refine", 1400), ("reset", 200), ("harmonic", 600),
                  ("harmonic", 500, {"harmonic": 0.1})),
    "iron_192k": (("refine", 400, {"pooled": 1.0}), ("harmonic", 400, {"pooled": 1.0}),
                  ("harmonic", 300, {"harmonic": 0.1, "pooled": 1.0}),
                  ("alias", 300, {"pooled": 1.0, "harmonic": 0.02, "alias": 0.03})),
    "tube_96k": (("onset", 400),),
    "tube_88k2": (("onset", 400),),
    "tube_192k": (("alias", 1200), ("alias", 600), ("refine", 400, {"alias": 0.01})),
    "tape_192k": (("alias", 1200),),
}

# One recipe per model.
MODELS = ["%s_%s" % (t, g) for g, _, _ in circuits.RATE_GROUPS for t in circuits.DRIVE_TYPES]


def parent_of(name):
    """The model whose trained weights `name` starts from, or None."""
    if name in WARM_STARTS:
        return WARM_STARTS[name]
    t, g = name.split("_")
    return "%s_%s" % (t, PARENT_GROUP[g]) if g in PARENT_GROUP else None


RECIPES = {name: (WARM_RECIPE if parent_of(name) else GROUP_RECIPES[name.split("_")[1]])
           + FURTHER_STAGES.get(name, ()) for name in MODELS}


def _log(msg):
    stamp = datetime.datetime.utcnow().strftime("%H:%M:%S")
    print("[%s] %s" % (stamp, msg), flush=True)


def scheduled_batches(name):
    """Batch count at which the training of model `name` is complete."""
    return sum(step[1] for step in RECIPES[name])


def _job(name, deadline):
    import export
    import train
    ckpt = train.train(name, RECIPES[name], parent=parent_of(name), deadline=deadline, log=_log)
    export.export_model(name)
    return name, ckpt["batches"] >= scheduled_batches(name), ckpt["best_esr"]


def train_models(names, jobs, deadline):
    """Train `names` in a pool; a model whose parent is still training waits
    for it. Returns True when every model finished its recipe."""
    pending, running, all_done = list(names), {}, True
    t0 = time.time()
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        while pending or running:
            busy = set(pending) | set(running.values())
            for name in list(pending):
                if len(running) >= jobs:
                    break
                if parent_of(name) in busy:
                    continue
                running[pool.submit(_job, name, deadline)] = name
                pending.remove(name)
            done, _ = wait(list(running), return_when=FIRST_COMPLETED)
            for fut in done:
                running.pop(fut)
                name, complete, best = fut.result()
                all_done = all_done and complete
                _log("%s: %s, held-out ESR %.4f (%.0f min)" % (
                    name, "finished" if complete else "stopped", best, (time.time() - t0) / 60))
    return all_done


def _deadline(text):
    if not text:
        return None
    now = datetime.datetime.utcnow()
    hh, mm = map(int, text.split(":"))
    d = now.replace(hour=hh, minute=mm, second=0, microsecond=0)
    if d <= now:
        d += datetime.timedelta(days=1)
    return d.replace(tzinfo=datetime.timezone.utc).timestamp()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=5)
    ap.add_argument("--deadline", help="UTC time HH:MM after which trainings stop and save")
    ap.add_argument("--only", nargs="*", help="model names to train")
    ap.add_argument("--no-report", action="store_true")
    args = ap.parse_args()

    if not os.path.exists(calibrate.CALIBRATION_FILE):
        calibrate.main()

    # The longest trainings first; the warm-started models wait for their
    # parents anyway.
    first = ("192k", "96k", "48k", "88k2", "44k1")
    names = sorted(MODELS, key=lambda name: first.index(name.split("_")[1]))
    if args.only:
        unknown = set(args.only) - set(names)
        if unknown:
            ap.error("unknown model names: %s" % ", ".join(sorted(unknown)))
        names = [n for n in names if n in args.only]

    train_models(names, args.jobs, _deadline(args.deadline))

    if not args.no_report:
        import fixtures
        import report
        fixtures.main()
        report.main()


if __name__ == "__main__":
    main()
