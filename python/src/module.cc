// The extension module kivo._kivo: kivo.Error, the vocabulary, kivo.Card and its operation
// groups, kivo.Router and the kivo.sim submodule. The package's __init__.py re-exports it.

#include "python/src/bindings.h"

PYBIND11_MODULE(_kivo, m) {
  using namespace kivo::python;
  m.doc() = "Device library for the kivo video I/O cards and their simulated stand-ins.";
  m.attr("__version__") = KIVO_VERSION;
  py::register_exception<Error>(m, "Error", PyExc_RuntimeError);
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
}
