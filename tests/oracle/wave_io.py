"""Writes and reads .wav files with Python's standard wave module (an independent reader/writer).

  wave_io.py write <out.wav> <channels> <sampwidth> <rate> <samples.txt>
      samples.txt: one integer per line, interleaved by channel (8-bit values unsigned 0..255)
  wave_io.py read <in.wav>
      prints channels, sampwidth, rate, frame count, then every sample as an integer
"""
import struct
import sys
import wave

FORMATS = {1: "B", 2: "h", 4: "i"}


def write(path, channels, width, rate, samples_path):
    with open(samples_path) as f:
        values = [int(float(line)) for line in f if line.strip()]
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%d%s" % (len(values), FORMATS[width]), *values))


def read(path):
    with wave.open(path, "rb") as r:
        channels, width, rate, frames = r.getnchannels(), r.getsampwidth(), r.getframerate(), r.getnframes()
        data = r.readframes(frames)
    values = struct.unpack("<%d%s" % (len(data) // width, FORMATS[width]), data)
    print(channels, width, rate, frames)
    print(" ".join(str(v) for v in values))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6])
    else:
        read(sys.argv[2])
