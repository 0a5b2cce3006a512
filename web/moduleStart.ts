// The module's first statement (imported first, so evaluated first): the start-up timeline reads
// from here what evaluating the rest of the module and the first render cost.
performance.mark('module-start');
