"""Sample files read as pdprofile reads them, the failures it reports as
exceptions, and sample files written to read back the same floats."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import pdprofile

# (file text, the pairs pdprofile reads): its number forms, decimal commas
# as separators, a pair over two lines, text after the error, a CR alone,
# a last line without its end.
READS = [
    ("10.0 2.0\n12.5 1.5\n", [(10.0, 2.0), (12.5, 1.5)]),
    ("1.25E1 2\n1.25d1 2\n125-1 2\n", [(12.5, 2.0)] * 3),
    ("1,5 0,2\n", [(1.0, 5.0)]),
    ("7\n0.5\n\n8 0.25 9 9\n", [(7.0, 0.5), (8.0, 0.25)]),
    ("3 1\r4 1\r\n5 1", [(3.0, 1.0), (4.0, 1.0), (5.0, 1.0)]),
    ("0.1 0.3\n", [(np.float32(0.1), np.float32(0.3))]),
]


@pytest.mark.parametrize("text, pairs", READS)
def test_read_sample_reads_what_pdprofile_reads(tmp_path, text, pairs):
    (tmp_path / "s").write_bytes(text.encode())
    values, errors = pdprofile.read_sample(tmp_path / "s")
    assert values.dtype == np.float32 and errors.dtype == np.float32
    want = np.array(pairs, dtype=np.float32).reshape(-1, 2)
    assert np.array_equal(np.column_stack([values, errors]), want)


def test_a_bad_sample_is_an_exception_with_file_line_and_finding(tmp_path):
    path = tmp_path / "ages.csv"
    path.write_text("10 1\nage,err\n")
    with pytest.raises(pdprofile.SampleError) as failure:
        pdprofile.read_sample(path)
    e = failure.value
    assert (e.file, e.line) == (str(path), 2)
    assert e.finding == "Illegal character in numeric input"
    assert str(e) == f"{path}:2: Illegal character in numeric input"
    assert isinstance(e, ValueError)
    # The reader is ready for the next file.
    assert len(pdprofile.read_sample(_good(tmp_path))[0]) == 1
    with pytest.raises(FileNotFoundError) as missing:
        pdprofile.read_sample(tmp_path / "nothere")
    assert isinstance(missing.value, pdprofile.SampleError)
    assert missing.value.line == 0
    assert str(missing.value) == (f"cannot read {tmp_path / 'nothere'}: "
                                  "No such file or directory")


def _good(folder):
    (folder / "good").write_text("1 1\n")
    return folder / "good"


def test_write_sample_reads_back_as_the_same_floats(tmp_path):
    rng = np.random.default_rng(1)
    values = (rng.lognormal(5, 2, 2000) * rng.choice([-1, 1], 2000)) \
        .astype(np.float32)
    errors = rng.uniform(1e-6, 1e6, 2000).astype(np.float32)
    values[:3] = [np.float32(0.1), np.float32(1e-30), np.float32(3e38)]
    pdprofile.write_sample(tmp_path / "s", values, errors)
    back = pdprofile.read_sample(tmp_path / "s")
    assert back[0].tobytes() == values.tobytes()
    assert back[1].tobytes() == errors.tobytes()
    with pytest.raises(FileExistsError):
        pdprofile.write_sample(tmp_path / "s", values, errors)
    pdprofile.write_sample(tmp_path / "s", [1.0], [2.0], overwrite=True)
    assert (tmp_path / "s").read_text() == "1 2\n"
    # The names kept for profiles, KDEs and their records, refused before
    # anything is looked at or written.
    for name, kept in (("s.prob", r"\.prob"), ("s.kde", r"\.kde"),
                       ("s.kde.settings", r"\.kde\.settings"),
                       ("sub/.kde", r"\.kde")):
        with pytest.raises(ValueError, match=kept):
            pdprofile.write_sample(tmp_path / name, [1.0], [2.0])
        assert not (tmp_path / name).exists()


def test_threads_read_samples_at_once(tmp_path):
    # The reader has one unit for the whole process: each thread must still
    # get its own file's pairs, whole.
    files = []
    for k in range(16):
        values = np.arange(2000, dtype=np.float32) + 10000 * k
        pdprofile.write_sample(tmp_path / f"s{k}", values,
                               np.ones_like(values))
        files.append((tmp_path / f"s{k}", values))
    with ThreadPoolExecutor(8) as pool:
        read = list(pool.map(lambda f: pdprofile.read_sample(f[0])[0],
                             files * 4))
    for (_, values), got in zip(files * 4, read):
        assert np.array_equal(got, values)
