"""Compares WebSafeBase64Encode (the encoder given as argv[1]) with Python's
base64.urlsafe_b64encode without padding, on random inputs of 0 to 300 bytes."""
import base64
import random
import subprocess
import sys


def main():
    rng = random.Random(90)
    inputs = [bytes(rng.randrange(256) for _ in range(n)) for n in range(301)]
    inputs += [bytes(rng.randrange(256) for _ in range(rng.randrange(301))) for _ in range(300)]
    stdin = ''.join(data.hex() + '\n' for data in inputs)
    output = subprocess.run([sys.argv[1]], input=stdin, check=True, capture_output=True,
                            text=True).stdout.split('\n')
    for data, encoded in zip(inputs, output):
        expected = base64.urlsafe_b64encode(data).decode().rstrip('=')
        if encoded != expected:
            raise AssertionError('%s: %r, expected %r' % (data.hex(), encoded, expected))
    print('checked', len(inputs), 'inputs')


if __name__ == '__main__':
    main()
