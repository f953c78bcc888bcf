"""The package from many threads at once, and under the user's signals:
each call's result the same as alone, no signal handler of its own, a long
call on the main thread ended by Ctrl-C with KeyboardInterrupt, calls on
other threads run to their end. Each case runs in an interpreter of its
own, so that a crash or a hang fails the case, not the run."""

import os
import signal
import subprocess
import sys
import textwrap

import pytest

SAMPLES = """
import numpy as np, pdprofile
def ages(seed, n=120):
    rng = np.random.default_rng(seed)
    v = rng.choice([300, 1100, 1800], n) * rng.normal(1, 0.05, n)
    return v.astype(np.float32), (v * 0.02).astype(np.float32)
samples = [ages(k) for k in range(8)]
"""


def run(folder, script, timeout=120):
    """The script's run in `folder`: (exit status, standard output)."""
    done = subprocess.run([sys.executable, "-c", SAMPLES +
                           textwrap.dedent(script)], cwd=folder,
                          capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout + done.stderr


def test_eight_threads_at_once_get_what_each_gets_alone(tmp_path):
    status, out = run(tmp_path, """
        from concurrent.futures import ThreadPoolExecutor
        picture = pdprofile.plot([pdprofile.profile(*samples[0], 0, 4000)])
        def job(k, rounds=1):
            for _ in range(rounds):
                kdes = pdprofile.kde({"a": samples[k], "b": samples[7 - k]},
                                     0, 4000)
                ages = pdprofile.mda({"a": samples[k]},
                                     methods=["YSG", "YC2s3", "MLA"])
                picture.save(f"p{k}.png")
                pdprofile.write_sample(f"s{k}", *samples[k], overwrite=True)
            return ([p.to_text() for p in kdes.values()], ages.to_csv(),
                    open(f"p{k}.png", "rb").read(), open(f"s{k}").read())
        alone = [job(k) for k in range(8)]
        with ThreadPoolExecutor(8) as pool:
            together = list(pool.map(lambda k: job(k, 6), range(8)))
        print("same" if together == alone else "differ")
        """)
    assert status == 0 and out.startswith("same"), out


def test_writes_leave_the_signal_handlers_as_they_are(tmp_path):
    # The handlers as the system holds them, not Python's table of them:
    # sa_handler opens glibc's struct sigaction.
    status, out = run(tmp_path, """
        import ctypes, signal, threading, time
        libc = ctypes.CDLL(None)
        held = ctypes.create_string_buffer(512)
        def handlers():
            seen = []
            for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP,
                      signal.SIGQUIT, signal.SIGPIPE, signal.SIGXFSZ):
                libc.sigaction(s, None, held)
                seen.append(held.raw[:8])
            return seen
        before = handlers()
        big = (np.arange(100000, dtype=np.float32),
               np.ones(100000, np.float32))
        picture = pdprofile.plot([pdprofile.profile(*samples[0], 0, 4000)])
        done = threading.Event()
        def writer():
            while not done.is_set():
                pdprofile.write_sample("s", *big, overwrite=True)
                picture.save("p.svg")
        thread = threading.Thread(target=writer)
        thread.start()
        changed, end = 0, time.monotonic() + 1
        while time.monotonic() < end:
            changed += handlers() != before
        done.set()
        thread.join()
        print("changed", changed, handlers() == before)
        """)
    assert status == 0 and out.startswith("changed 0 True"), out


def test_ctrl_c_during_a_write_raises_and_leaves_the_file_whole(tmp_path):
    status, out = run(tmp_path, """
        import os, random, signal, threading
        random.seed(1)
        big = (np.arange(200000, dtype=np.float32),
               np.ones(200000, np.float32))
        pdprofile.write_sample("s", *big)
        raised = whole = 0
        for trial in range(24):
            try:
                # Started inside the try: under load the signal may come
                # before start() returns.
                threading.Timer(random.uniform(0, 0.05), os.kill,
                                (os.getpid(), signal.SIGINT)).start()
                while True:
                    pdprofile.write_sample("s", *big, overwrite=True)
            except KeyboardInterrupt:
                raised += 1
            back = pdprofile.read_sample("s")
            whole += all(np.array_equal(a, b) for a, b in zip(back, big))
        print(raised, whole)
        """)
    assert status == 0 and out.startswith("24 24"), out


def test_a_read_does_not_wait_for_another_threads_reader(tmp_path):
    # Another thread reads a FIFO that nobody writes, for ever; the main
    # thread's read of another file, through a reader of its own, does not
    # wait for it (were it to wait, Ctrl-C would end the wait).
    status, out = run(tmp_path, """
        import os, signal, threading, time
        os.mkfifo("never")
        threading.Thread(target=pdprofile.read_sample, args=("never",),
                         daemon=True).start()
        pdprofile.write_sample("s", *samples[0])
        time.sleep(0.2)
        threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
        try:
            pdprofile.read_sample("s")
            print("read")
        except KeyboardInterrupt:
            print("interrupted")
        os._exit(0)
        """, timeout=30)
    assert status == 0 and out.startswith("read"), out


def test_ctrl_c_stops_a_long_call_early_and_the_next_call_is_whole(tmp_path):
    # MLA over large samples: the call is its parallel work, nearly all of
    # it, so a call that ran to its end would take about as long as alone.
    status, out = run(tmp_path, """
        import os, signal, threading, time
        for k in range(8):
            pdprofile.write_sample(f"s{k}", *ages(k, 3000))
        many = {f"s{k}": f"s{k % 8}" for k in range(240)}
        alone = pdprofile.mda(many, methods=["MLA"])
        start = time.monotonic()
        pdprofile.mda(many, methods=["MLA"])
        took = time.monotonic() - start
        start = time.monotonic()
        try:
            threading.Timer(took / 5, os.kill,
                            (os.getpid(), signal.SIGINT)).start()
            pdprofile.mda(many, methods=["MLA"])
            print("not interrupted")
        except KeyboardInterrupt:
            stopped = time.monotonic() - start
            print("early" if stopped < took * 0.6 else "late", stopped, took)
        print(pdprofile.mda(many, methods=["MLA"]).equals(alone))
        """)
    words = out.split()
    assert status == 0 and words[0] == "early" and words[3] == "True", out


def test_ctrl_c_leaves_a_call_on_another_thread_to_run_to_its_end(tmp_path):
    status, out = run(tmp_path, """
        import os, signal, threading, time
        from concurrent.futures import ThreadPoolExecutor
        for k in range(8):
            pdprofile.write_sample(f"s{k}", *samples[k])
        many = {f"s{k}": f"s{k % 8}" for k in range(64)}
        texts = lambda kdes: [k.to_text() for k in kdes.values()]
        alone = texts(pdprofile.kde(many, 0, 4000))
        with ThreadPoolExecutor(1) as pool:
            future = pool.submit(pdprofile.kde, many, 0, 4000)
            try:
                os.kill(os.getpid(), signal.SIGINT)
                while not future.done():
                    time.sleep(0.001)
                print("not interrupted")
            except KeyboardInterrupt:
                print("interrupted", future.done())
            print(texts(future.result()) == alone)
        """)
    assert status == 0 and out.split() == ["interrupted", "False", "True"], \
        out


@pytest.mark.parametrize("stream", ["fifo", "process", "stdin"])
def test_streams_are_read_to_their_end(tmp_path, stream):
    status, out = run(tmp_path, f"""
        import os, subprocess
        stream = {stream!r}
        if stream == "fifo":
            os.mkfifo("f")
            subprocess.Popen(["sh", "-c", "printf '1 2\\\\n3 4\\\\n' > f"])
            path = "f"
        elif stream == "process":
            r, w = os.pipe()
            os.write(w, b"1 2\\n3 4\\n")
            os.close(w)
            path = f"/dev/fd/{{r}}"
        else:
            path = "/dev/stdin"
        values, errors = pdprofile.read_sample(path)
        print(values.tolist(), errors.tolist())
        """, timeout=5) if stream != "stdin" else _stdin_run(tmp_path)
    assert status == 0 and out.startswith("[1.0, 3.0] [2.0, 4.0]"), out


def _stdin_run(folder):
    done = subprocess.run(
        [sys.executable, "-c", "import pdprofile; v, e = pdprofile."
         "read_sample('/dev/stdin'); print(v.tolist(), e.tolist())"],
        cwd=folder, input="1 2\n3 4\n", capture_output=True, text=True,
        timeout=5)
    return done.returncode, done.stdout + done.stderr


def test_ctrl_c_ends_the_read_of_a_fifo_nobody_writes(tmp_path):
    status, out = run(tmp_path, """
        import os, signal, subprocess, threading
        os.mkfifo("f")
        # No writer, then one that writes a line and stalls.
        for writer in (None, "exec >f; printf '1 2\\\\n'; exec sleep 60"):
            if writer:
                stalled = subprocess.Popen(["sh", "-c", writer],
                                           stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
            threading.Timer(0.2, os.kill,
                            (os.getpid(), signal.SIGINT)).start()
            try:
                pdprofile.read_sample("f")
                print("read")
            except KeyboardInterrupt:
                print("interrupted")
        stalled.kill()
        """, timeout=5)
    assert status == 0 and out.split() == ["interrupted", "interrupted"], out


def test_a_forked_process_runs_the_parallel_work_of_its_own(tmp_path):
    # multiprocessing forks on Linux: the child has none of the threads
    # the parent's parallel work started.
    status, out = run(tmp_path, """
        import multiprocessing
        for k in range(8):
            pdprofile.write_sample(f"s{k}", *samples[k])
        many = {f"s{k}": f"s{k}" for k in range(8)}
        def texts(_):
            return [k.to_text() for k in pdprofile.kde(many, 0, 4000).values()]
        alone = texts(0)
        with multiprocessing.get_context("fork").Pool(2) as pool:
            print(pool.map(texts, range(2)) == [alone, alone])
        """, timeout=60)
    assert status == 0 and out.startswith("True"), out
