"""Opens and makes speaker-memory backup codes with an implementation that
shares no code with the app: the reference Argon2 library (through
argon2-cffi) and the AES-GCM of python3-cryptography.

Reads one JSON request on standard input, so the passphrase never shows in
a process list, and writes one JSON answer:
  {"open": CODE, "passphrase": P}        -> {"plaintextBase64": ...}
  {"seal": PLAINTEXT_BASE64, "passphrase": P} -> {"code": ...}
"""

import base64
import json
import os
import sys

from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

MAGIC = b"ORV1"


def derive(passphrase, salt):
    return hash_secret_raw(passphrase.encode("utf-8"), salt, time_cost=2, memory_cost=19456,
                           parallelism=1, hash_len=32, type=Type.ID, version=19)


def open_code(code, passphrase):
    blob = base64.b64decode(code, validate=True)
    if blob[:4] != MAGIC or blob[4] != 1 or blob[5] != 0:
        raise ValueError("not a version 1 backup header")
    salt, nonce = blob[6:22], blob[22:34]
    return AESGCM(derive(passphrase, salt)).decrypt(nonce, blob[34:], None)


def seal(plaintext, passphrase):
    salt, nonce = os.urandom(16), os.urandom(12)
    sealed = AESGCM(derive(passphrase, salt)).encrypt(nonce, plaintext, None)
    return base64.b64encode(MAGIC + bytes([1, 0]) + salt + nonce + sealed).decode("ascii")


def main():
    request = json.load(sys.stdin)
    if "open" in request:
        plaintext = open_code(request["open"], request["passphrase"])
        answer = {"plaintextBase64": base64.b64encode(plaintext).decode("ascii")}
    else:
        answer = {"code": seal(base64.b64decode(request["seal"]), request["passphrase"])}
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
