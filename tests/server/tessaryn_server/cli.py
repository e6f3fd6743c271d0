"""Command line of the test server."""

import argparse
import os
import signal
import sys
import threading
import time

from . import disk
from . import faults
from .commands import Engine, load_failures
from .depot import Depot, DepotError, demo_depot
from .record import Recorder
from . import hostile
from .scenario import Scenario, ScenarioError
from .server import Server


def fault_help():
    rows = [(n, h) for n, (h, _) in faults.FAULTS.items()] + list(faults.OPTION_FAULTS.items())
    return "\n".join("  %-18s %s" % row for row in rows)


def build_parser():
    p = argparse.ArgumentParser(
        prog="tessaryn_server",
        description="Scripted Tessaryn server for the client's tests.",
        epilog="faults (--fault NAME[=ARG], the answer to the first user-* command):\n" + fault_help(),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    io = p.add_argument_group("transport")
    io.add_argument("--host", default="127.0.0.1", help="address to listen on (127.0.0.1)")
    io.add_argument("--port", type=int, default=0, help="TCP port; 0 picks a free one (0)")
    io.add_argument("--port-file", help="write the port there once listening")
    io.add_argument("--stdio", action="store_true", help="speak over stdin/stdout instead of TCP")
    io.add_argument("--tls-cert", help="TLS mode: the certificate (made with --tls-key when missing)")
    io.add_argument("--tls-key", help="TLS mode: the private key")
    run = p.add_argument_group("run")
    run.add_argument("--scenario", help="JSON scenario file")
    run.add_argument("--fault", help="NAME[=ARG]: inject a fault, see below")
    run.add_argument("--hostile", metavar="NAME=BASE",
                     help="a hostile file-service sequence (tessaryn_server/hostile.py)")
    run.add_argument("--record", help="write the record of the run there")
    run.add_argument("--idle-timeout", type=float,
                     help="exit after this many seconds without traffic; 0 never (10, 0 with --demo)")
    run.add_argument("--connections", type=int, help="exit after this many connections ended")
    run.add_argument("--delay", type=float, help="seconds to wait before every answer")
    run.add_argument("--delay-command", action="append", metavar="CMD=S",
                     help="wait S seconds before answering user-CMD; repeatable")
    run.add_argument("--keep-open", action="store_true", help="do not close after the client's release2")
    dep = p.add_argument_group("depot (commands answered from an in-memory depot)")
    dep.add_argument("--depot", help="JSON depot fixture")
    dep.add_argument("--demo", action="store_true", help="the built-in demo depot, run until SIGTERM/SIGINT")
    dep.add_argument("--demo-root", help="workspace root of the demo client 'ws' (/tmp/quorl-demo-ws)")
    dep.add_argument("--fail", action="append", metavar="CMD[ ARG...]=SEVERITY:TEXT",
                     help="answer CMD (given those arguments) with this message (severity 1-4) instead; "
                          "repeatable")
    dep.add_argument("--client-root", action="append", metavar="NAME=DIR",
                     help="root of the workspace NAME of the depot; repeatable")
    proto = p.add_argument_group("protocol answer")
    proto.add_argument("--level", type=int, help="server2 level; 0 announces none (40)")
    proto.add_argument("--server", help="old-style 'server' variable")
    proto.add_argument("--security", type=int, help="security level")
    proto.add_argument("--xfiles", type=int, help="file-type name set")
    proto.add_argument("--nocase", action="store_true", help="announce a case-insensitive server")
    proto.add_argument("--unicode", action="store_true", help="announce a Unicode server")
    return p


def make_scenario(args):
    if args.scenario and args.fault:
        raise ScenarioError("--scenario and --fault do not go together; put the fault in the scenario")
    if args.hostile:
        if args.scenario or args.fault:
            raise ScenarioError("--hostile is a scenario of its own")
        try:
            return Scenario(hostile.scenario(args.hostile))
        except ValueError as e:
            raise ScenarioError(str(e))
    scenario = Scenario.load(args.scenario) if args.scenario else Scenario({"strict": False})
    if args.fault:
        name, _, arg = args.fault.partition("=")
        arg = arg or None
        if name == "slow":
            scenario.delay = float(arg or 1)
        elif name == "no-close":
            scenario.keep_open = True
        else:
            try:
                scenario = Scenario({"strict": False, "steps": [
                    {"expect": "user-*", "reply": faults.actions(name, arg)}]})
            except faults.FaultError as e:
                raise ScenarioError(str(e))
            if args.connections is None:
                scenario.connections = 1
    overrides = {k: getattr(args, k) for k in ("level", "server", "security", "xfiles")
                 if getattr(args, k) is not None}
    if args.nocase:
        overrides["nocase"] = True
    if args.unicode:
        overrides["unicode"] = True
    scenario.protocol = scenario.protocol.with_overrides(overrides)
    if args.delay is not None:
        scenario.delay = args.delay
    for item in args.delay_command or []:
        name, sep, seconds = item.partition("=")
        try:
            scenario.command_delays[name] = float(seconds)
        except ValueError:
            sep = ""
        if not name or not sep:
            raise ScenarioError("--delay-command wants CMD=SECONDS, not %r" % item)
    if args.keep_open:
        scenario.keep_open = True
    if args.connections is not None:
        scenario.connections = args.connections
    return scenario


def make_engine(args, scenario):
    """The command engine, or None when no depot is asked for."""
    if sum(bool(x) for x in (args.depot, args.demo, scenario.depot)) > 1:
        raise ScenarioError("give one depot: --depot, --demo or the scenario's depot")
    nocase = scenario.protocol.nocase
    try:
        if args.demo or scenario.depot == "demo":
            depot = demo_depot(args.demo_root, nocase)
        elif args.depot:
            depot = Depot.load(args.depot, nocase)
        elif scenario.depot:
            depot = Depot.from_data(scenario.depot, nocase)
        else:
            if args.fail:
                raise ScenarioError("--fail needs a depot")
            return None
        failures = load_failures(args.fail)
        given = set_roots(depot, args.client_root)
        if args.demo_root:
            given.add("ws")
        # The demo's workspace goes on disk only into a root given here; a fixture's whenever it asks.
        for ws in depot.clients.values():
            if ws.on_disk and (ws.name in given or not (args.demo or scenario.depot == "demo")):
                disk.fill(depot, ws)
    except (DepotError, ValueError, disk.DiskError, OSError) as e:
        raise ScenarioError(str(e))
    return Engine(depot, lambda: scenario.protocol, failures)


def set_roots(depot, entries):
    """--client-root NAME=DIR entries; the names of the workspaces they set."""
    names = set()
    for entry in entries or []:
        name, _, root = entry.partition("=")
        if name not in depot.clients or not root:
            raise ValueError("--client-root wants NAME=DIR for a workspace of the depot, got %r" % entry)
        depot.clients[name].root = os.path.abspath(root)
        names.add(name)
    return names


def write_port_file(path, port):
    # Written whole, then renamed, so a fixture polling for it never reads half.
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % port)
    os.replace(tmp, path)


def stop_with_parent(server, interval=0.5):
    """Ends the run once the process that started it is gone. A test suite
    that crashes would otherwise leave its server behind, holding the
    suite's output open for whoever waits on it."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(interval)
        server.stop("parent ended")

    threading.Thread(target=watch, name="parent-watch", daemon=True).start()


def main(argv=None):
    args = build_parser().parse_args(argv)
    try:
        scenario = make_scenario(args)
        engine = make_engine(args, scenario)
    except ScenarioError as e:
        print("tessaryn_server: %s" % e, file=sys.stderr)
        return 2
    idle = args.idle_timeout
    if idle is None:
        idle = 0.0 if args.demo else 10.0
    server = Server(scenario, Recorder(args.record), idle_timeout=idle, engine=engine)
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: server.stop("signal"))
    stop_with_parent(server)
    if args.tls_cert or args.tls_key:
        if not (args.tls_cert and args.tls_key) or args.stdio:
            print("tessaryn_server: --tls-cert and --tls-key go together, over TCP", file=sys.stderr)
            return 2
        from . import tls
        server.make_transport = tls.transport_factory(args.tls_cert, args.tls_key)
    if args.stdio:
        server.use_stdio()
    else:
        port = server.listen(args.host, args.port)
        if args.port_file:
            write_port_file(args.port_file, port)
        print("listening %s %d" % (args.host, port), flush=True)
    return server.run()
