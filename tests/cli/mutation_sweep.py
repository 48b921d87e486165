#!/usr/bin/env python3
"""Mutation sweep of the command-line host.

Each mutant is a fixture damaged by a seeded mutator (scattered bytes, runs of
random or constant bytes, a truncation, two swapped chunks, damaged time
stamps); the seed alone gives back the same bytes, so a mutant is named by its
seed. Every mutant is converted by vaskconverter-cli with each profile, each
conversion bounded in time, and every outcome is classified:

  finished   exit 0, "done:" for the file and ffprobe opens the output
  failed     exit 1 and a "failed: <mutant>: <reason>" line (a named failure)
  crash      a signal
  sanitizer  a sanitizer report on the standard error (memory error, leak,
             undefined behaviour)
  hang       the time bound passed
  fault      anything else (a done output ffprobe cannot open, a failure
             that names no file, an unexpected exit code)

Crashes, sanitizer reports, hangs and faults fail the sweep; each prints the
seed and the command that reproduces it (--reproduce SEED writes that mutant
to a folder). The fixtures are hashed before and after, and every mutant
before and after its conversions: the converter must not change its inputs.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

MEDIA_SUFFIXES = {".3gp", ".avi", ".flv", ".mkv", ".mov", ".mp3", ".mp4", ".mpg", ".rm", ".vob", ".wmv"}
DEFAULT_PROFILES = ["13-android-low-end.pf", "04-mobile-3gp.pf", "01-avi-player.pf"]  # MP4, 3GP, AVI
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|: runtime error: |WARNING: ThreadSanitizer")
SANITIZER_EXIT = 86  # the sanitizers' exit code, apart from the host's own 0, 1, 2 and 130


# ---------------------------------------------------------------------------
# The mutator


def _find_all(data, marker, limit=4096):
    """Offsets of every occurrence of marker in data (at most limit)."""
    found, start = [], data.find(marker)
    while start >= 0 and len(found) < limit:
        found.append(start)
        start = data.find(marker, start + 1)
    return found


def _flv_stamps(data):
    """Offsets of the 24-bit time stamps of the FLV tags."""
    offsets, pos = [], 13
    while pos + 11 <= len(data):
        size = int.from_bytes(data[pos + 1:pos + 4], "big")
        offsets.append((pos + 4, 3))
        pos += 11 + size + 4
    return offsets


def _stamp_fields(data):
    """(offset, width) of bytes that hold time stamps or time scales, found by
    the markers of the containers the fixtures use."""
    fields = []
    # MPEG program streams: the PTS and DTS of PES packets (audio and video ids).
    for pos in _find_all(data, b"\x00\x00\x01"):
        if pos + 19 <= len(data) and 0xC0 <= data[pos + 3] <= 0xEF:
            fields += [(pos + 9, 5), (pos + 14, 5)]
    # MP4, MOV, 3GP: durations and time scales in the headers, sample deltas,
    # composition offsets and edit lists (the words after version and flags).
    for box in (b"mvhd", b"mdhd", b"tkhd", b"stts", b"ctts", b"elst"):
        for pos in _find_all(data, box, 64):
            fields += [(pos + 8 + 4 * k, 4) for k in range(8) if pos + 12 + 4 * k <= len(data)]
    # Matroska: cluster time codes (id E7) and the block time codes after a
    # SimpleBlock's size and track number.
    for pos in _find_all(data, b"\xe7"):
        fields.append((pos + 2, 2))
    for pos in _find_all(data, b"\xa3"):
        fields.append((pos + 3, 2))
    # AVI: frame period, scale, rate and start of the stream headers.
    for pos in _find_all(data, b"avih", 16):
        fields.append((pos + 8, 4))
    for pos in _find_all(data, b"strh", 16):
        fields += [(pos + 28, 4), (pos + 32, 4), (pos + 36, 4)]
    # ASF: play duration, send duration and preroll of the file properties.
    for pos in _find_all(data, bytes.fromhex("a1dcab8c47a9cf118ee400c00c205365"), 4):
        fields += [(pos + 56, 8), (pos + 64, 8), (pos + 72, 8)]
    # FLV: the time stamp of every tag.
    if data[:3] == b"FLV":
        fields += _flv_stamps(data)
    # RealMedia: the time stamp of each media packet.
    if data[:4] == b".RMF":
        data_chunk = data.find(b"DATA")
        pos = data_chunk + 18 if data_chunk >= 0 else len(data)
        while pos + 12 <= len(data):
            length = int.from_bytes(data[pos + 2:pos + 4], "big")
            fields.append((pos + 6, 4))
            if length < 12:
                break
            pos += length
    return [(offset, width) for offset, width in fields if 0 <= offset and offset + width <= len(data)]


def _damaged_stamp(rng, old, width):
    top = (1 << (8 * width)) - 1
    choice = rng.randrange(6)
    if choice == 0:
        return 0
    if choice == 1:
        return top
    if choice == 2:  # a jump forwards
        return min(top, old + rng.randrange(1, top // 16 + 2))
    if choice == 3:  # a jump backwards
        return max(0, old - rng.randrange(1, old + 2))
    if choice == 4:  # a small step either way
        return max(0, min(top, old + rng.randrange(-1000, 1001)))
    return rng.randrange(top + 1)


def damage_stamps(rng, data):
    fields = _stamp_fields(data)
    if not fields:
        return scatter_bytes(rng, data)
    for _ in range(rng.randrange(1, 9)):
        offset, width = rng.choice(fields)
        old = int.from_bytes(data[offset:offset + width], "big")
        data[offset:offset + width] = _damaged_stamp(rng, old, width).to_bytes(width, "big")
    return data


def scatter_bytes(rng, data):
    for _ in range(rng.randrange(1, 65)):
        pos = rng.randrange(len(data))
        data[pos] = rng.randrange(256) if rng.random() < 0.7 else data[pos] ^ (1 << rng.randrange(8))
    return data


def random_run(rng, data):
    length = min(len(data), rng.choice([rng.randrange(1, 17), rng.randrange(16, 513), rng.randrange(512, 8193)]))
    pos = rng.randrange(len(data) - length + 1)
    fill = rng.choice([None, 0x00, 0xFF])
    data[pos:pos + length] = rng.randbytes(length) if fill is None else bytes([fill]) * length
    return data


def truncate(rng, data):
    return data[:rng.randrange(len(data))]


def swap_chunks(rng, data):
    if len(data) < 4:
        return data
    length = rng.randrange(1, len(data) // 2 + 1)
    length = min(length, rng.choice([64, 1024, 16384, length]))
    first = rng.randrange(len(data) - 2 * length + 1)
    second = rng.randrange(first + length, len(data) - length + 1)
    chunk = data[first:first + length]
    data[first:first + length] = data[second:second + length]
    data[second:second + length] = chunk
    return data


MUTATIONS = [scatter_bytes, random_run, truncate, swap_chunks, damage_stamps]


def mutate(seed, original):
    """The mutant of seed: one to three mutations of original, and their names."""
    rng = random.Random(seed)
    data = bytearray(original)
    names = []
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        if not data:
            break
        operator = rng.choice(MUTATIONS)
        data = operator(rng, data)
        names.append(operator.__name__)
    return bytes(data), names


# ---------------------------------------------------------------------------
# The sweep


@dataclass
class Outcome:
    seed: int
    fixture: str
    profile: str
    kind: str  # finished, failed, crash, sanitizer, hang, fault
    detail: str = ""


@dataclass
class Tally:
    mutants: int = 0
    counts: dict = field(default_factory=lambda: {k: 0 for k in ("finished", "failed", "crash", "sanitizer", "hang", "fault")})
    inputs_changed: int = 0
    bad: list = field(default_factory=list)


def fixtures_of(folder):
    return sorted(p for p in Path(folder).iterdir()
                  if p.is_file() and p.suffix.lower() in MEDIA_SUFFIXES and p.stat().st_size > 0)


def digest(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def sanitizer_env():
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", f"exitcode={SANITIZER_EXIT}:detect_leaks=1:abort_on_error=0")
    env.setdefault("UBSAN_OPTIONS", f"print_stacktrace=1:halt_on_error=1:exitcode={SANITIZER_EXIT}")
    env.setdefault("LSAN_OPTIONS", f"exitcode={SANITIZER_EXIT}")
    return env


def probes(path, seconds):
    """Whether ffprobe opens path as a media file; None when it does not end in time."""
    try:
        result = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0",
                                 str(path)], capture_output=True, text=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        return None
    return result.returncode == 0 and result.stdout.strip() != ""


def convert(args, mutant, profile, out_dir):
    """Runs the host on one mutant with one profile: (kind, detail)."""
    command = [args.cli, "-p", profile, "-o", str(out_dir), str(mutant)]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               errors="replace", env=sanitizer_env(), start_new_session=True)
    try:
        out, err = process.communicate(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return "hang", f"no end after {args.timeout} s"
    code = process.returncode
    if SANITIZER_REPORT.search(err):
        return "sanitizer", err[-4000:]
    if code < 0 or code >= 128 and code != 130 or code == SANITIZER_EXIT:
        return "crash", f"exit {code}\n{err[-4000:]}"
    if code == 0:
        done = re.search(r"^done: .* -> (.*) \(\d+ bytes(?:; [^)]*)?\)(?:; .*)?$", out, re.M)
        if not done or str(mutant) not in out:
            return "fault", f"exit 0 without a done line for the file\n{out}{err}"
        opens = probes(done.group(1), args.timeout)
        if not opens:
            return "fault", f"ffprobe {'cannot open' if opens is False else 'hangs on'} the output {done.group(1)}"
        return "finished", ""
    named = re.search(r"^failed: " + re.escape(str(mutant)) + r": (\S.*)$", out, re.M)
    if code == 1 and named:
        return "failed", named.group(1)
    return "fault", f"exit {code} without a failure naming the file\n{out}{err}"[-4000:]


def sweep_one(args, fixtures, seed, work):
    fixture = fixtures[seed % len(fixtures)]
    data, names = mutate(seed, fixture.read_bytes())
    folder = Path(work) / f"seed-{seed}"
    folder.mkdir()
    mutant = folder / f"mutant-{seed}{fixture.suffix}"
    mutant.write_bytes(data)
    before = hashlib.sha256(data).hexdigest()
    outcomes = []
    profiles = args.profiles
    if args.rotate:  # one profile per mutant, each fixture meeting every profile in turn
        profiles = [profiles[(seed // len(fixtures)) % len(profiles)]]
    for profile in profiles:
        out_dir = folder / "out"
        kind, detail = convert(args, mutant, profile, out_dir)
        outcomes.append(Outcome(seed, f"{fixture.name} ({'+'.join(names)})", profile, kind, detail))
        for produced in out_dir.glob("*") if out_dir.is_dir() else []:
            produced.unlink()
    changed = digest(mutant) != before
    for produced in sorted(folder.rglob("*"), reverse=True):
        produced.rmdir() if produced.is_dir() else produced.unlink()
    folder.rmdir()
    return outcomes, changed


def report_bad(args, outcome):
    print(f"{outcome.kind.upper()}: seed {outcome.seed}, {outcome.fixture}, profile {outcome.profile}", flush=True)
    if outcome.detail:
        print("  " + outcome.detail.strip().replace("\n", "\n  "))
    print(f"  reproduce: {sys.argv[0]} --fixtures {args.fixtures} --reproduce {outcome.seed} --into DIR, then "
          f"{args.cli} -p {outcome.profile} -o DIR/out DIR/mutant-{outcome.seed}*", flush=True)


def sweep(args):
    fixtures = fixtures_of(args.fixtures)
    if not fixtures:
        sys.exit(f"no media fixtures in {args.fixtures}")
    hashes = {f: digest(f) for f in fixtures}
    tally = Tally()
    started = time.monotonic()
    seeds = iter(range(args.first_seed, args.first_seed + args.count))
    # An interrupt or a termination request ends the sweep after the running
    # mutants, with the counts so far.
    stop = []
    for number in (signal.SIGINT, signal.SIGTERM):
        signal.signal(number, lambda *_: stop.append(True))
    with tempfile.TemporaryDirectory(prefix="vask-mutation-") as work, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        running = set()
        while True:
            out_of_time = stop or args.max_seconds and time.monotonic() - started > args.max_seconds
            while len(running) < args.jobs and not out_of_time:
                seed = next(seeds, None)
                if seed is None:
                    break
                running.add(pool.submit(sweep_one, args, fixtures, seed, work))
            if not running:
                break
            finished, running = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in finished:
                outcomes, changed = future.result()
                tally.mutants += 1
                tally.inputs_changed += changed
                for outcome in outcomes:
                    tally.counts[outcome.kind] += 1
                    if outcome.kind not in ("finished", "failed"):
                        tally.bad.append(outcome)
                        report_bad(args, outcome)
                    if args.verbose:
                        print(f"seed {outcome.seed} {outcome.fixture} {outcome.profile}: {outcome.kind} "
                              f"{outcome.detail[:200]}", flush=True)
                if changed:
                    print(f"INPUT CHANGED: mutant of seed {outcomes[0].seed}", flush=True)
                if args.progress and tally.mutants % args.progress == 0:
                    print(f"... {tally.mutants} mutants, {tally.counts}", flush=True)
    fixtures_changed = [f.name for f in fixtures if digest(f) != hashes[f]]
    c = tally.counts
    print(f"mutants {tally.mutants} (seeds from {args.first_seed}), conversions {sum(c.values())}: "
          f"finished {c['finished']}, failures named {c['failed']}, crashes {c['crash']}, "
          f"sanitizer reports {c['sanitizer']}, hangs {c['hang']}, "
          f"other faults {c['fault']}; mutated inputs changed {tally.inputs_changed}, "
          f"fixtures changed {len(fixtures_changed)}{''.join(' ' + name for name in fixtures_changed)}; "
          f"{time.monotonic() - started:.0f} s")
    ok = not tally.bad and not tally.inputs_changed and not fixtures_changed
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", help="the vaskconverter-cli program")
    parser.add_argument("--fixtures", default=str(Path(__file__).resolve().parent.parent / "fixtures"),
                        help="folder of the media files to mutate (default: tests/fixtures)")
    parser.add_argument("--profiles", default=",".join(DEFAULT_PROFILES),
                        type=lambda text: text.split(","), help="comma-separated profiles (default: MP4, 3GP, AVI)")
    parser.add_argument("--rotate", action="store_true",
                        help="convert each mutant with one of the profiles in turn instead of with all")
    parser.add_argument("--count", type=int, default=300, help="number of mutants (seeds)")
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=1, help="mutants converted at once")
    parser.add_argument("--timeout", type=float, default=60, help="seconds allowed for one conversion")
    parser.add_argument("--max-seconds", type=float, default=0,
                        help="start no new mutant after this many seconds (0: no limit)")
    parser.add_argument("--progress", type=int, default=0, help="print the counts every N mutants")
    parser.add_argument("--verbose", action="store_true", help="print every outcome")
    parser.add_argument("--reproduce", type=int, metavar="SEED", help="write the mutant of SEED and stop")
    parser.add_argument("--into", default=".", help="with --reproduce: the folder to write it to")
    args = parser.parse_args()
    if args.reproduce is not None:
        fixtures = fixtures_of(args.fixtures)
        fixture = fixtures[args.reproduce % len(fixtures)]
        data, names = mutate(args.reproduce, fixture.read_bytes())
        target = Path(args.into) / f"mutant-{args.reproduce}{fixture.suffix}"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
        print(f"{target}: {fixture.name} with {', '.join(names)}")
        return 0
    if not args.cli:
        parser.error("--cli is needed for a sweep")
    return sweep(args)


if __name__ == "__main__":
    sys.exit(main())
