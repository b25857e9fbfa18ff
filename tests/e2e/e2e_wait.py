"""Bounded waiting for the Python end-to-end tests.

  from e2e_wait import poll
  value = poll(lambda: find_window(), "the window", timeout=10)   # raises TimeoutError after 10 s
"""
import time


def poll(condition, what, timeout, interval=0.05, error=TimeoutError):
    """Calls condition every `interval` seconds until it gives a true value and returns that value;
    raises error("timed out waiting for " + what) once `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise error("timed out waiting for " + what)
        time.sleep(interval)
