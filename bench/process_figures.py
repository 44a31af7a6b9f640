"""What the benchmark drivers share: CPU of the finished children, CPU of a
wineserver, median/min/max of paired ratios, and the turns of a round."""
import os
import resource
import statistics
import subprocess


def children_cpu():
    """User plus system seconds of every finished child so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def server_cpu(pid):
    """User plus system seconds of the wineserver `pid` so far (0 when unknown)."""
    if not pid:
        return 0.0
    try:
        with open("/proc/%s/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except OSError:
        return 0.0


def shared_display(env):
    """Without a display of its own, `env` names the shared one
    scripts/wine-run.sh uses (QUORVEL_XVFB_DISPLAY, else :77, or the first
    number after it that is this user's own or free) and the cookie that
    lets its programs in; started when it is not running."""
    if env.get("DISPLAY"):
        return env
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    shared = subprocess.run(
        ["bash", os.path.join(root, "scripts", "xvfb.sh"), "shared",
         env.get("QUORVEL_XVFB_DISPLAY", ":77")],
        stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    env["DISPLAY"], env["XAUTHORITY"] = shared
    return env


def direct_wine(env):
    """`wine` and the environment scripts/wine-run.sh gives a program, to time
    a Windows program the way a native peer is timed: the script's output
    follower costs every run about 0.2 s that no native program pays. Run
    the script once before (it makes the prefix and the display); the
    prefix's server is kept alive between runs here too."""
    env = dict(env)
    env["WINEPREFIX"] = env["QUORVEL_WINEPREFIX"]
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d")
    env["WINEARCH"] = "win64"
    shared_display(env)
    subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return "wine", env


def spread(values, form="%.2f"):
    return ("median %s (min %s, max %s)" % (form, form, form)) % (
        statistics.median(values), min(values), max(values))


def rotated(order, n):
    """`order` turned by `n` places: who goes first changes round by round, so
    no one always finds the machine as the same other left it."""
    k = n % len(order)
    return order[k:] + order[:k]

