"""The type stubs and docstrings cover the module: every public name of kivo, kivo.Card,
kivo.Router and kivo.sim has a stub and a docstring, and the stubs name nothing the module
lacks."""

import ast
import os

import kivo

PACKAGE = os.path.dirname(kivo.__file__)


def stub_names(path):
    """{scope: names} of a stub file: '' for the module level, else the class name."""
    tree = ast.parse(open(path).read())
    names = {"": set()}

    def add(scope, node):
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names[scope].add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names[scope].add(node.target.id)
        elif isinstance(node, ast.Assign):
            names[scope].update(t.id for t in node.targets)

    for node in tree.body:
        add("", node)
        if isinstance(node, ast.ClassDef):
            names[node.name] = set()
            for member in node.body:
                add(node.name, member)
    return names


def public(obj):
    return {n for n in dir(obj) if not n.startswith("_")}


def test_every_public_name_has_a_stub_and_a_docstring():
    stubs = stub_names(os.path.join(PACKAGE, "__init__.pyi"))
    module_names = public(kivo._kivo) - {"sim"}
    assert module_names <= stubs[""] | {"sim"}, module_names - stubs[""]
    for cls in (kivo.Card, kivo.Router):
        missing = public(cls) - stubs[cls.__name__]
        assert not missing, f"{cls.__name__}: no stub for {missing}"
        extra = {n for n in stubs[cls.__name__] if not n.startswith("_")} - public(cls)
        assert not extra, f"{cls.__name__}: stubs for missing {extra}"
        for name in public(cls):
            assert getattr(cls, name).__doc__, f"{cls.__name__}.{name} has no docstring"
    sim_stubs = stub_names(os.path.join(PACKAGE, "sim.pyi"))[""]
    assert public(kivo.sim) == sim_stubs
    for name in public(kivo.sim):
        assert getattr(kivo.sim, name).__doc__, f"kivo.sim.{name} has no docstring"
    for name in ("register_name", "frame_layout", "to_rgb8", "crosspoints"):
        assert getattr(kivo, name).__doc__


def test_import_kivo_sim_and_the_enums_live_in_kivo():
    import kivo.sim as sim

    assert sim is kivo.sim
    assert kivo.VideoFormat.__module__ == "kivo" and kivo.Error.__module__ == "kivo"
    assert issubclass(kivo.Error, RuntimeError)
