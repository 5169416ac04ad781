// The extension module kivo._kivo: kivo.Error, the vocabulary, kivo.Card and its operation
// groups, kivo.Router and the kivo.sim submodule. The package's __init__.py re-exports it.

#include "python/src/bindings.h"

PYBIND11_MODULE(_kivo, m) {
  using namespace kivo::python;
  // The classes are named as the package shows them (kivo.Card, not kivo._kivo.Card) in
  // signatures and messages: they take the module's name when they are made.
  py::object extensionName = m.attr("__name__");
  m.attr("__name__") = "kivo";
  m.doc() = "Device library for the kivo video I/O cards and their simulated stand-ins.";
  m.attr("__version__") = KIVO_VERSION;
  py::register_exception<Error>(m, "Error", PyExc_RuntimeError);
  // kivo.ArgumentError is a kivo.Error and a TypeError; translators run last-registered first,
  // so it is tried before its base.
  py::object argumentError = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "kivo.ArgumentError", "An argument of the wrong type: a kivo.Error that is also a TypeError.",
      py::make_tuple(m.attr("Error"), py::handle(PyExc_TypeError)).ptr(), nullptr));
  m.attr("ArgumentError") = argumentError;
  static PyObject* argumentErrorType = argumentError.inc_ref().ptr();  // lives as long as Python
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const ArgumentError& e) {
      PyErr_SetString(argumentErrorType, e.what());
    }
  });
  AddVocabulary(m);
  py::class_<Card> card(m, "Card",
                        "One board, local or served by kivod on `host`: a context manager over "
                        "the device class chain (CKIVOTestPattern -> CKIVOStatus -> CKIVOCard).");
  AddCard(m, card);
  AddChannels(card);
  AddSignals(card);
  AddFrames(m, card);
  AddCirculate(m, card);
  AddRouting(m, card);
  py::module_ sim = m.def_submodule("sim");
  AddSim(sim);
  m.attr("__name__") = extensionName;
}
